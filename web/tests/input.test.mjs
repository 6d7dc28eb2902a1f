// The page's line input: echo and editing as the PC keyboard gave them, typed UTF-8
// becoming code page 437, keys typed ahead, concealed typing, and the end of input.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import * as h from './harness.mjs';

async function pressControl(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

describe('typing in the page', () => {
  const site = h.sharedBrowser();

  // Each ends the input where the native build's standard input ends after the same lines.
  const endings = [
    { what: 'Ctrl-D on an empty line at the size menu', lines: [''], echo: '', type: (page) => pressControl(page, 'd') },
    {
      what: 'Ctrl-Z and Enter at the name prompt', lines: ['', 'a'], echo: '^Z\r\n',
      type: async (page) => { await pressControl(page, 'z'); await page.keyboard.press('Enter'); },
    },
  ];
  for (const ending of endings) {
    test(`end of input: ${ending.what} gives the error report`, async () => {
      const page = await h.openGame(site.browser, site.url);
      for (const line of ending.lines) {
        await h.typeLine(page, line);
      }
      const before = await h.recorded(page);
      await ending.type(page);
      await h.idle(page);
      const native = h.runNative(ending.lines);
      assert.equal(native.status, 1);
      assert.equal(await h.probe(page, 'ended'), 1);
      const expected = Buffer.concat([native.output.subarray(0, before.length), Buffer.from(ending.echo),
        native.output.subarray(before.length)]);
      assert.deepEqual(await h.recorded(page), expected);
      assert.deepEqual(await h.recorded(page, 'errorOutput'), native.errors);
      assert.match(native.errors.toString(), /run-time error F6501: READ\(CON\)/);
      const shown = await h.screen(page);
      assert.match(shown.rows.join('\n'), /run-time error F6501: READ\(CON\)/);
      assert.match(await page.$eval('#status', (e) => e.textContent), /greskom \(izlazni status 1\)/);
      await page.close();
    });
  }

  test('UTF-8 typed becomes code page 437, as on Linux', async () => {
    const page = await h.openGame(site.browser, site.url);
    const lines = ['', 'a', 'Čédžić', 'i'];
    for (const line of lines) {
      await h.typeLine(page, line);
    }
    const native = h.runNative(lines);
    assert.deepEqual(await h.recorded(page), native.output);
    // é is in code page 437 (130), the others are not: they become "?".
    assert.ok(native.output.includes(Buffer.from('?éd?i?')));
    await page.close();
  });

  test('keys typed ahead wait for the read that takes them, echoed there', async () => {
    const page = await h.openGame(site.browser, site.url);
    await page.keyboard.type('\ra\rMarko\ri\r');
    await h.until(page, () => window.dukalo.ended !== null);
    await h.idle(page);
    assert.deepEqual(await h.recorded(page), h.runNative(['', 'a', 'Marko', 'i']).output);
    await page.close();
  });

  test('a C1 control typed shows as "?" and drives nothing', async () => {
    const page = await h.openGame(site.browser, site.url);
    await h.typeLine(page, '');
    await page.keyboard.type('\u009b31m\u009d0;X');
    await page.evaluate(() => new Promise((done) => window.dukalo.term.write('', () => done())));
    const shown = await h.screen(page);
    const [row, column] = shown.cursor;
    assert.equal(shown.rows[row].slice(column - 8, column), '?31m?0;X');
    for (const cell of shown.cells[row].slice(column - 8, column)) {
      assert.notEqual(cell.fg, 1, 'no red from the typed CSI');
    }
    await page.close();
  });

  test('Backspace takes back a character; cursor keys and over-long lines are refused', async () => {
    const page = await h.openGame(site.browser, site.url);
    await h.typeLine(page, '');
    await h.typeLine(page, 'a');
    await page.keyboard.type('Mar');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.type('x');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('ko');
    await page.keyboard.press('Enter');
    await h.idle(page);
    const board = await h.screen(page);
    assert.match(board.rows.join('\n'), /Marko {3}: {3}0/);
    // At the move prompt: the PC took 127 characters in a line; the rest is not echoed.
    const [row, column] = board.cursor;
    await page.keyboard.type('-'.repeat(140));
    await h.idle(page);
    const typed = await h.screen(page);
    const echoed = typed.rows.slice(row).join('').slice(column).replace(/ +$/, '');
    assert.equal(echoed, '-'.repeat(127));
    await page.close();
  });

  test('typing at a pause is invisible', async () => {
    const page = await h.openGame(site.browser, site.url);
    const [row, column] = (await h.screen(page)).cursor;
    await page.keyboard.type('ab');
    await page.evaluate(() => new Promise((done) => window.dukalo.term.write('', () => done())));
    const shown = await h.screen(page);
    assert.deepEqual(shown.cells[row].slice(column, column + 2).map((c) => [c.char, c.invisible]),
      [['a', true], ['b', true]]);
    // Drawn as blanks.
    const drawn = await page.$$eval('.xterm-rows > div', (rows, y) => rows[y].textContent, row);
    assert.doesNotMatch(drawn, /ab/);
    await page.close();
  });

  test('a click beside the screen, or the focus gone elsewhere, never drops what is typed', async () => {
    const page = await h.openGame(site.browser, site.url);
    const lines = ['', 'a', 'Marko', 'i'];
    const focused = () => page.evaluate(() => document.activeElement === document.querySelector('.xterm-helper-textarea'));
    // The margin beside the screen, and the bar under it.
    await page.mouse.click(4, 400);
    assert.equal(await focused(), true, 'the focus stays on the terminal');
    await h.typeLine(page, lines[0]);
    await page.mouse.click(550, 790);
    await h.typeLine(page, lines[1]);
    // Focus lost some other way: the keys still reach the line input, and the focus comes back.
    await page.evaluate(() => /** @type {HTMLElement} */ (document.activeElement).blur());
    await h.typeLine(page, lines[2]);
    assert.equal(await focused(), true);
    await h.typeLine(page, lines[3]);
    assert.deepEqual(await h.recorded(page), h.runNative(lines).output);
    await page.close();
  });

  test('Tab and Shift-Tab leave the terminal and come back in the screen\'s order, each focus ringed', async () => {
    const page = await site.browser.newPage();
    await page.goto(`${site.url}?clock=10:00:07&record&keys`);
    await h.until(page, () => window.dukalo && window.dukalo.reading);
    await h.typeLine(page, '');
    const before = await h.recorded(page);
    const focus = () => page.evaluate(() => {
      const active = /** @type {HTMLElement} */ (document.activeElement);
      const ring = (element) => {
        const style = getComputedStyle(element);
        return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
      };
      return {
        what: active.classList.contains('xterm-helper-textarea') ? 'terminal' : active.dataset.key ? `key ${active.dataset.key}` : active.tagName,
        ringed: active.classList.contains('xterm-helper-textarea') ? ring(document.getElementById('screen')) : ring(active),
        screenRinged: ring(document.getElementById('screen')),
      };
    });
    assert.deepEqual(await focus(), { what: 'terminal', ringed: true, screenRinged: true });
    // Forward through the key row of the size menu in its order, and out of the page.
    const forward = [];
    for (let k = 0; k < 7; ++k) {
      await page.keyboard.press('Tab');
      forward.push(await focus());
    }
    assert.deepEqual(forward.slice(0, 6).map((f) => f.what), ['key a', 'key b', 'key c', 'key d', 'key Leave', 'key Enter']);
    assert.ok(forward.slice(0, 6).every((f) => f.ringed && !f.screenRinged), JSON.stringify(forward));
    assert.notEqual(forward[6].what, 'terminal');
    // Back: Shift-Tab from the first key reaches the terminal, and once more leaves it.
    for (let k = 0; k < 6; ++k) await page.keyboard.press('Tab');
    const back = [];
    for (let k = 0; k < 8; ++k) {
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      back.push((await focus()).what);
    }
    const atTerminal = back.indexOf('terminal');
    assert.ok(atTerminal > 0, `back: ${back}`);
    assert.deepEqual(back.slice(atTerminal - 1, atTerminal), ['key a']);
    assert.notEqual(back[atTerminal + 1], 'terminal', `Shift-Tab leaves the terminal: ${back}`);
    // No Tab reached the game; the terminal takes the next answer.
    assert.deepEqual(await h.recorded(page), before);
    await page.focus('.xterm-helper-textarea');
    await h.typeLine(page, 'i');
    assert.equal(await h.probe(page, 'ended'), 0);
    await page.close();
  });
});
