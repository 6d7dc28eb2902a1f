// The page in English beside the PC's Croatian: chosen by ?lang=, the player's kept
// choice or the browser's languages; a whole game with every screen in English, the
// native --language=en bytes and the Croatian game's table; the switch under the screen
// taking effect at the next screen with the game going on; a whole English game on a
// phone with the key row's English keys.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { KnownDevices } from 'puppeteer-core';

import * as h from './harness.mjs';

// Words of the Croatian screens and page that an English one must not show.
const CROATIAN = /Pritisni|Izaberi|molim|Jos jednom|Biram|JA:|Hvala|Cilj igre|Kraj igre|Tvoj potez|Upisi/;

const rowsOf = async (page) => (await h.screen(page)).rows.join('\n');
const pageTexts = (page) => page.evaluate(() => ({
  lang: document.documentElement.lang,
  label: document.querySelector('.xterm-helper-textarea')?.getAttribute('aria-label'),
  status: document.getElementById('status').textContent,
  pressed: [...document.querySelectorAll('#languages button')].map((b) => `${b.textContent}:${b.getAttribute('aria-pressed')}`),
}));

describe('the page in English', () => {
  const site = h.sharedBrowser();

  test('a whole game by ?lang=en: every screen English, the native --language=en bytes, the Croatian table', async () => {
    const page = await h.openGame(site.browser, site.url, { clock: '10:00:00', lang: 'en' });
    assert.match(await rowsOf(page), /The aim is TO HAVE MORE POINTS/);
    assert.equal((await pageTexts(page)).label, 'Press Enter');
    const opening = ['', 'a', 'Ana'];
    const screens = [];
    for (const line of opening) {
      await h.typeLine(page, line);
      screens.push(await rowsOf(page));
    }
    assert.match(screens[0], /Choose the size of the board:/);
    assert.match(screens[1], /Your esteemed name, please:/);
    assert.match(screens[2], /PC:/);
    const { lines, last } = await h.playToEnd(page);
    assert.match(last.rows.join('\n'), /Thanks for the game and goodbye !/);
    for (const shown of [...screens, last.rows.join('\n')]) assert.doesNotMatch(shown, CROATIAN);
    const native = h.runNative([...opening, ...lines], { clock: '10:00:00', args: ['--language=en'] });
    assert.equal(native.status, 0);
    assert.deepEqual(await h.recorded(page), native.output);
    assert.equal(await h.probe(page, 'mostWritesPerUpdate'), 1);
    // The same lines in Croatian play the same game: every line taken as in English, and
    // the same table.
    const croatian = h.runNative([...opening, ...lines], { clock: '10:00:00' });
    assert.equal(croatian.status, 0);
    assert.match(croatian.output.toString(), /Hvala na igri i dovidjenja !/);
    const stored = await h.storedFile(page);
    assert.deepEqual(stored, readFileSync(join(croatian.folder, 'd&v.rez')));
    assert.deepEqual(stored, readFileSync(join(native.folder, 'd&v.rez')));
    assert.equal((await pageTexts(page)).status, 'The game has ended.');
    assert.deepEqual(page.pageErrors, []);
    await page.evaluate(() => indexedDB.deleteDatabase('dukalo'));
    await page.close();
  });

  test('the browser\'s languages choose, Croatian when none is the page\'s; ?lang= and a kept choice above them', async () => {
    const cases = [
      { languages: ['en-US', 'en'], expected: 'en' },
      { languages: ['de-DE', 'en-GB'], expected: 'en' },
      { languages: ['hr-HR', 'en'], expected: 'hr' },
      { languages: ['de', 'fr'], expected: 'hr' },
      { languages: [], expected: 'hr' },
      { languages: ['en-US'], lang: 'hr', expected: 'hr' },
      { languages: ['hr'], lang: 'en', expected: 'en' },
      { languages: ['hr'], lang: 'xx', expected: 'hr' },
    ];
    for (const c of cases) {
      const page = await site.browser.newPage();
      await page.evaluateOnNewDocument((languages) => {
        Object.defineProperty(navigator, 'languages', { get: () => languages });
      }, c.languages);
      await h.openGame(site.browser, site.url, { page, lang: c.lang });
      const what = `${JSON.stringify(c.languages)} lang=${c.lang}`;
      assert.equal((await pageTexts(page)).lang, c.expected, what);
      assert.match(await rowsOf(page), c.expected === 'en' ? /Press ENTER/ : /Pritisni ENTER/, what);
      await page.close();
    }
  });

  test('the switch: the next screen in the new language, the game going on, the choice kept', async () => {
    const page = await h.openGame(site.browser, site.url, { clock: '10:00:07' });
    assert.deepEqual((await pageTexts(page)).pressed, ['Hrvatski:true', 'English:false']);
    assert.match(await rowsOf(page), /Pritisni ENTER/);
    await page.click('#languages button[data-language="en"]');
    // The page's own texts at once, the title as it was drawn until the next screen.
    assert.deepEqual(await pageTexts(page), {
      lang: 'en', label: 'Press Enter', status: '', pressed: ['Hrvatski:false', 'English:true'],
    });
    assert.match(await rowsOf(page), /Pritisni ENTER/);
    await h.typeLine(page, '');
    assert.match(await rowsOf(page), /Choose the size of the board:/);
    assert.equal(await h.probe(page, 'asked'), 'size');
    await h.typeLine(page, 'a');
    await h.typeLine(page, 'Ana');
    const board = await h.screen(page);
    assert.match(board.rows[0], /PC:/);
    const { board: cells, highlighted } = h.readBoard(board);
    assert.match((await pageTexts(page)).label, /^Your move: .* \(column \d\)$/);
    // Back to Croatian at the board: the game's next screen is Croatian, the same game.
    await page.click('#languages button[data-language="hr"]');
    assert.match((await pageTexts(page)).label, /^Tvoj potez: .* \(stupac \d\)$/);
    await h.typeLine(page, String(h.choosePick(cells, highlighted.column)));
    const next = await h.screen(page);
    assert.match(next.rows[0], /JA:/);
    assert.ok(next.rows[0].startsWith('Ana     :'), next.rows[0]);
    // Kept: a new page without ?lang= starts in the last choice.
    await page.click('#languages button[data-language="en"]');
    const again = await h.openGame(site.browser, site.url);
    assert.match(await rowsOf(again), /Press ENTER/);
    await again.evaluate(() => localStorage.removeItem('dukalo-language'));
    assert.deepEqual(page.pageErrors, []);
    await again.close();
    await page.close();
  });

  test('a whole game on a phone in English, with the key row\'s English keys', async () => {
    const page = await site.browser.newPage();
    await page.emulate(KnownDevices['iPhone 13']);
    await h.openGame(site.browser, site.url, { page, lang: 'en' });
    const keys = () => page.$$eval('#keys button', (buttons) => buttons.map((b) => b.textContent));
    const tap = async (key) => {
      const button = await page.$(`#keys button[data-key="${key}"]`);
      assert.ok(button, `the key ${key} is offered at ${await h.probe(page, 'asked')}`);
      await button.tap();
    };
    const asked = new Set();
    for (let guard = 0; guard < 300 && (await h.probe(page, 'ended')) === null; ++guard) {
      const question = await h.probe(page, 'asked');
      asked.add(question);
      const shown = await h.screen(page);
      assert.doesNotMatch(shown.rows.join('\n'), CROATIAN);
      assert.doesNotMatch((await pageTexts(page)).label, CROATIAN);
      if (question === 'pause') {
        await tap('Enter');
      } else if (question === 'size') {
        assert.deepEqual(await keys(), ['a', 'b', 'c', 'd', 'q', 'Enter']);
        await tap('a');
        await tap('Enter');
      } else if (question === 'name') {
        await tap('Keyboard');
        await page.keyboard.sendCharacter('Meri');
        await tap('Enter');
      } else if (question === 'move') {
        const { board, highlighted } = h.readBoard(shown);
        const value = h.choosePick(board, highlighted.column);
        const row = board.findIndex((values) => values[highlighted.column - 1] === value);
        const border = shown.rows.findIndex((text) => text.startsWith('═ ═ ═'));
        const point = await page.evaluate((cx, cy) => {
          const box = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
          return { x: box.left + (cx + 0.5) * box.width / 80, y: box.top + (cy + 0.5) * box.height / 25 };
        }, (highlighted.column - 1) * 4 + 1, border + 1 + 2 * row);
        await page.touchscreen.tap(point.x, point.y);
      } else if (question === 'replay') {
        assert.deepEqual(await keys(), ['y', 'n', 'Enter']);
        await tap('n');
        await tap('Enter');
      } else {
        assert.fail(`asked ${question}`);
      }
      await h.idle(page);
    }
    assert.equal(await h.probe(page, 'ended'), 0, 'the game ran to its exit screen');
    assert.deepEqual([...asked].sort(), ['move', 'name', 'pause', 'replay', 'size']);
    assert.match(await rowsOf(page), /Thanks for the game and goodbye !/);
    assert.equal((await pageTexts(page)).status, 'The game has ended.');
    assert.deepEqual(page.pageErrors, []);
    await page.evaluate(() => indexedDB.deleteDatabase('dukalo'));
    await page.close();
  });
});
