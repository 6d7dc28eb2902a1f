// The game in the page against the native build: the same bytes and screens for the
// same clock and the same typed lines, one terminal write per screen update, the same
// score file; the 40-column screens stretched; the end shown and a fresh start offline.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import * as h from './harness.mjs';

const ESC = '\x1b';
// What a screen is compared by: everything that shows of each cell.
function assertSameScreen(actual, expected, what) {
  assert.deepEqual(actual.rows, expected.rows, `${what}: text`);
  for (let y = 0; y < 25; ++y) {
    for (let x = 0; x < 80; ++x) {
      assert.deepEqual(actual.cells[y][x], expected.cells[y][x], `${what}: row ${y + 1} column ${x + 1}`);
    }
  }
  assert.deepEqual(actual.cursor, expected.cursor, `${what}: cursor`);
}

for (const engine of h.ENGINES) describe(`the game in the page (${engine})`, () => {
  const site = h.sharedBrowser(engine);
  const suffix = engine === 'chromium' ? '' : `-${engine}`;

  test('title, menu, name prompt and first board: the native bytes and screens', async () => {
    const page = await h.openGame(site.browser, site.url, { clock: '10:00:07' });
    const lines = ['', 'a', 'Marko'];
    const native = h.runNative(lines, { clock: '10:00:07' });
    const points = [];
    for (const line of [...lines, null]) {
      const web = await h.recorded(page);
      points.push({ web, shown: await h.screen(page) });
      if (line !== null) {
        await h.typeLine(page, line);
      }
    }
    for (const [k, what] of ['title', 'size menu', 'name prompt', 'first board'].entries()) {
      const { web, shown } = points[k];
      assert.deepEqual(web, native.output.subarray(0, web.length), `${what}: the bytes so far`);
      assertSameScreen(shown, await h.referenceScreen(page, web), what);
      // The 40-column screens come with the double-width marks; the page follows them.
      const marked = web.subarray(web.lastIndexOf(`${ESC}[2J`)).includes(`${ESC}#6`);
      assert.equal(shown.doubleWidth, marked, `${what}: drawn at double width as marked`);
    }
    assert.match(points[0].shown.rows.join('\n'), /D U K A L O {3}I {3}V E N T I R/);
    assert.equal(points[0].shown.doubleWidth, false);
    assert.match(points[2].shown.rows.join('\n'), /Vase cijenjeno ime, molim:/);
    const board = h.readBoard(points[3].shown);
    assert.equal(board.n, 6);
    assert.deepEqual(board.points, [0, 0]);
    assert.deepEqual(page.pageErrors, []);
    await page.close();
  });

  test('a whole 6 x 6 game to the exit screen: the native bytes, one write per update, the same score file', async () => {
    const page = await h.openGame(site.browser, site.url, { clock: '10:00:00' });
    await page.screenshot({ path: join(h.PICTURES, `web-title${suffix}.png`) });
    const opening = ['', 'a', 'Ana'];
    for (const line of opening) {
      await h.typeLine(page, line);
    }
    await page.screenshot({ path: join(h.PICTURES, `web-board${suffix}.png`) });
    const { lines, last } = await h.playToEnd(page);
    const native = h.runNative([...opening, ...lines], { clock: '10:00:00' });
    assert.equal(native.status, 0);
    assert.equal(await h.probe(page, 'ended'), 0);
    assert.deepEqual(await h.recorded(page), native.output);
    assert.deepEqual(await h.recorded(page, 'errorOutput'), Buffer.alloc(0));
    assert.match(last.rows.join('\n'), /Hvala na igri i dovidjenja !/);
    assert.equal(await h.probe(page, 'mostWritesPerUpdate'), 1);
    const stored = await h.storedFile(page);
    assert.deepEqual(stored, readFileSync(join(native.folder, 'd&v.rez')));
    // The won game is in the 6 x 6 column; the bytes are code page 437 with CR LF.
    assert.match(stored.toString('latin1'), /Ana/);
    assert.ok(stored.includes(Buffer.from('\r\n')));
    assert.deepEqual(page.pageErrors, []);
    await page.evaluate(() => indexedDB.deleteDatabase('dukalo'));
    await page.close();
  });

  test('the end shows on the page, which starts the game again without the network', async () => {
    const page = await h.openGame(site.browser, site.url, { clock: '10:00:07' });
    await h.typeLine(page, '');
    assert.equal(await h.probe(page, 'blinking'), false, 'nothing blinks at the menu');
    await page.setOfflineMode(true);
    await h.typeLine(page, 'i');
    assert.equal(await h.probe(page, 'ended'), 0);
    // The blinking name of the exit screen goes off and on.
    await h.until(page, () => window.dukalo.blinking);
    assert.equal(await page.$$eval('#screen .xterm-italic', (spans) => spans.map((s) => s.textContent).join('')),
      'Lucija Horat');
    // Each beat seen as the page's own timer makes it (the screen's class blink-off taken
    // and dropped), not sampled by time; the limit only ends a wait that would hang.
    const beats = await page.$eval('#screen', (screen) => new Promise((done) => {
      const seen = new Set();
      const observer = new MutationObserver(() => {
        seen.add(screen.classList.contains('blink-off'));
        if (seen.size === 2) {
          observer.disconnect();
          done([...seen]);
        }
      });
      observer.observe(screen, { attributes: true, attributeFilter: ['class'] });
      setTimeout(() => {
        observer.disconnect();
        done([...seen]);
      }, 10000);
    }));
    assert.ok(beats.includes(true) && beats.includes(false), `blink beats ${beats}`);
    const ended = await page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      restart: !document.getElementById('restart').hidden,
      focused: document.activeElement === document.getElementById('restart'),
    }));
    assert.equal(ended.status, 'Kraj igre.');
    assert.ok(ended.restart && ended.focused);
    // Typing goes nowhere once the program has ended.
    await page.keyboard.type('x');
    await page.click('#restart');
    await h.until(page, () => window.dukalo.ended === null && window.dukalo.writes > 0);
    await h.idle(page);
    const shown = await h.screen(page);
    assert.match(shown.rows.join('\n'), /D U K A L O/);
    assert.equal(await page.evaluate(() => document.getElementById('restart').hidden), true);
    await h.typeLine(page, '');
    await h.typeLine(page, 'i');
    assert.equal(await h.probe(page, 'ended'), 0);
    assert.deepEqual(page.pageErrors, []);
    await page.close();
  });

  test('rows marked double width stretch the screen until a clear', async () => {
    const page = await h.openGame(site.browser, site.url);
    const transform = () => page.evaluate(() => getComputedStyle(document.querySelector('#screen .xterm')).transform);
    assert.equal(await transform(), 'none');
    await page.evaluate((bytes) => window.dukalo.show(bytes), `${ESC}[2J${ESC}[H${ESC}#6${ESC}[2;1H${ESC}#6`);
    assert.equal(await h.probe(page, 'doubleWidth'), true);
    assert.equal(await transform(), 'matrix(2, 0, 0, 1, 0, 0)');
    await page.evaluate((bytes) => window.dukalo.show(bytes), `${ESC}[2J`);
    assert.equal(await h.probe(page, 'doubleWidth'), false);
    assert.equal(await transform(), 'none');
    await page.close();
  });
  test('the screen as high as its rows, and the vertical lines of box drawing unbroken from row to row', async () => {
    const page = await h.openGame(site.browser, site.url);
    await page.evaluate((bytes) => window.dukalo.show(bytes), `${ESC}[0m${ESC}[2J${ESC}[H${' │ ║\r\n'.repeat(8)}`);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const box = await page.evaluate(() => {
      const area = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
      const row = document.querySelector('#screen .xterm-rows > div').getBoundingClientRect().height;
      return { left: area.left, top: area.top, cell: area.width / 80, row, frame: document.getElementById('screen').clientHeight };
    });
    assert.ok(Math.abs(box.frame - 25 * box.row) <= 1, `the frame of ${box.frame} px for rows of ${box.row} px`);
    const clip = { x: Math.floor(box.left), y: Math.ceil(box.top), width: Math.ceil(5 * box.cell), height: Math.floor(8 * box.row) };
    const png = h.readPng(Buffer.from(await page.screenshot({ clip, encoding: 'binary' })));
    // Each line's brightest pixel column within its cell, lit from the top to the bottom.
    for (const cell of [1, 3]) {
      let best = { x: 0, lit: -1 };
      for (let x = Math.floor(cell * box.cell); x < Math.ceil((cell + 1) * box.cell) && x < png.width; ++x) {
        let lit = 0;
        for (let y = 0; y < png.height; ++y) if (png.brightness(x, y) > 60) ++lit;
        if (lit > best.lit) best = { x, lit };
      }
      const dark = [];
      for (let y = 1; y < png.height - 1; ++y) if (png.brightness(best.x, y) <= 60) dark.push(y);
      assert.deepEqual(dark, [], `column ${cell + 1}: dark at ${dark.length} pixels of ${png.height}`);
    }
    await page.close();
  });
});
