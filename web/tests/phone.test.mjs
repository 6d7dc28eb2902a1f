// The page on a phone in portrait (390 x 844, touch): a whole game played with the key
// row and taps on the board alone, the text size of each 40-column screen, and the
// focus that only a tap gives.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { KnownDevices } from 'puppeteer-core';

import * as h from './harness.mjs';

const site = h.sharedBrowser();

async function tapKey(page, key) {
  const button = await page.$(`#keys button[data-key="${key}"]`);
  assert.ok(button, `the key ${key} is offered at ${await h.probe(page, 'asked')}`);
  await button.tap();
}

// The smallest font of the text the terminal shows, in CSS px as drawn.
function smallestText(page) {
  return page.evaluate(() => {
    let smallest = Infinity;
    for (const element of document.querySelectorAll('#screen .xterm-rows *')) {
      if (element.childElementCount === 0 && element.textContent.trim() !== '') {
        smallest = Math.min(smallest, parseFloat(getComputedStyle(element).fontSize));
      }
    }
    return smallest;
  });
}

// The window point of the middle of a cell of the terminal.
function cellPoint(page, x, y) {
  return page.evaluate((cx, cy) => {
    const box = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
    return { x: box.left + (cx + 0.5) * box.width / 80, y: box.top + (cy + 0.5) * box.height / 25 };
  }, x, y);
}

test('a whole game on a phone, with the key row and taps on the board only', async () => {
  const page = await site.browser.newPage();
  await page.emulate(KnownDevices['iPhone 13']);
  await h.openGame(site.browser, site.url, { page });
  assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('xterm-helper-textarea')), false,
    'no focus without a tap');
  assert.notEqual(await page.$eval('#keys', (e) => getComputedStyle(e).display), 'none', 'the key row shows on a touch screen');
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.xterm-helper-textarea')).fontSize),
    '16px');
  const smallest = {};
  const seen = new Set();
  const picture = async (name) => {
    if (!seen.has(name)) {
      seen.add(name);
      await page.screenshot({ path: join(h.PICTURES, `phone-${name}.png`) });
    }
  };
  let picks = 0;
  let ended = false;
  for (let guard = 0; guard < 300 && !ended; ++guard) {
    const asked = await h.probe(page, 'asked');
    const shown = await h.screen(page);
    if (shown.doubleWidth) {
      const screenName = asked === 'move' ? 'board' : asked === 'replay' ? 'game-over' : asked;
      smallest[screenName] = Math.min(smallest[screenName] ?? Infinity, await smallestText(page));
      await picture(screenName);
    } else {
      await picture(asked === 'pause' && seen.has('board') ? 'scores' : 'title');
    }
    if (asked === 'pause') {
      await tapKey(page, 'Enter');
    } else if (asked === 'size') {
      await tapKey(page, 'a');
      await tapKey(page, 'Enter');
    } else if (asked === 'name') {
      // The system keyboard, raised by its key, types the letters.
      await tapKey(page, 'Keyboard');
      assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('xterm-helper-textarea')),
        true, 'the keyboard key focuses the input');
      await page.keyboard.sendCharacter('Meri');
      await tapKey(page, 'Enter');
    } else if (asked === 'move') {
      const { board, highlighted } = h.readBoard(shown);
      const value = h.choosePick(board, highlighted.column);
      const row = board.findIndex((values) => values[highlighted.column - 1] === value);
      const border = shown.rows.findIndex((text) => text.startsWith('═ ═ ═'));
      // A tap beside the board does nothing to the game.
      if (picks === 0) {
        const before = await h.probe(page, 'reads');
        const off = await cellPoint(page, 30, 22);
        await page.touchscreen.tap(off.x, off.y);
        assert.equal(await h.probe(page, 'reads'), before);
        assert.equal(await h.probe(page, 'asked'), 'move');
      }
      const point = await cellPoint(page, (highlighted.column - 1) * 4 + 1, border + 1 + 2 * row);
      await page.touchscreen.tap(point.x, point.y);
      picks += 1;
    } else if (asked === 'replay') {
      await tapKey(page, 'n');
      await tapKey(page, 'Enter');
    } else {
      ended = (await h.probe(page, 'ended')) !== null;
      assert.ok(ended, `asked ${asked}`);
    }
    await h.idle(page);
    ended = ended || (await h.probe(page, 'ended')) !== null;
  }
  assert.equal(await h.probe(page, 'ended'), 0, 'the game ran to its exit screen');
  assert.ok(picks >= 3, `${picks} picks by tapping`);
  console.log(`# smallest text on a 390 px phone (CSS px): ${JSON.stringify(smallest)}`);
  for (const name of ['size', 'name', 'board', 'game-over']) {
    assert.ok(smallest[name] >= 12, `${name}: smallest text ${smallest[name]} px`);
  }
  assert.deepEqual(page.pageErrors, []);
  await page.close();
});
