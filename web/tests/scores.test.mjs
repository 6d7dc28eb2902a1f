// The score file d&v.rez kept by the browser: its exact bytes (those the native build
// writes for the same games) after a reload and after a browser restart, a second win
// merged into it, and two tabs that win at once keeping both entries.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import * as h from './harness.mjs';

// Clocks at which the look-ahead of playToEnd wins its 6 x 6 game.
const WINS = [
  { clock: '10:00:00', name: 'Ana' },
  { clock: '10:00:01', name: 'Bo' },
  { clock: '10:00:05', name: 'Iva' },
  { clock: '10:00:06', name: 'Jura' },
];

// From the title to the end of the program; the lines typed after the title.
async function playGame(page, name) {
  const opening = ['', 'a', name];
  for (const line of opening) {
    await h.typeLine(page, line);
  }
  const { lines } = await h.playToEnd(page);
  return [...opening, ...lines];
}

// The native build's score file after the same games, one after the other, in one folder.
function nativeFile(games) {
  const folder = mkdtempSync(join(tmpdir(), 'dukalo-native-'));
  for (const { lines, clock } of games) {
    assert.equal(h.runNative(lines, { clock, folder }).status, 0);
  }
  return readFileSync(join(folder, 'd&v.rez'));
}

for (const engine of h.ENGINES) describe(`the score file in the browser (${engine})`, () => {
  let server;
  let url;

  before(async () => {
    ({ server, url } = await h.startServer());
  });

  after(() => server?.close());

  test('keeps its bytes after a reload and a browser restart; a second win merges in', async () => {
    const profile = h.newProfile();
    let browser = await h.launch(profile, [], engine);
    try {
      let page = await h.openGame(browser, url, WINS[0]);
      const first = { clock: WINS[0].clock, lines: await playGame(page, WINS[0].name) };
      const afterFirst = nativeFile([first]);
      assert.deepEqual(await h.storedFile(page), afterFirst);

      await page.reload();
      await h.until(page, () => window.dukalo && window.dukalo.writes > 0);
      assert.deepEqual(await h.storedFile(page), afterFirst, 'after a reload');

      await browser.close();
      browser = await h.launch(profile, [], engine);
      page = await h.openGame(browser, url, WINS[1]);
      assert.deepEqual(await h.storedFile(page), afterFirst, 'after a browser restart');

      // The program reads the kept table: the second win goes in beside the first.
      const second = { clock: WINS[1].clock, lines: await playGame(page, WINS[1].name) };
      const stored = await h.storedFile(page);
      assert.deepEqual(stored, nativeFile([first, second]));
      assert.match(stored.toString('latin1'), /Ana/);
      assert.match(stored.toString('latin1'), /Bo/);
    } finally {
      await browser.close();
      h.removeProfile(profile);
    }
  });

  test('two tabs that win at once keep both entries', async () => {
    const profile = h.newProfile();
    const browser = await h.launch(profile, [], engine);
    try {
      const tabs = [];
      for (const win of WINS.slice(2)) {
        const page = await h.openGame(browser, url, win);
        const lines = ['', 'a', win.name];
        for (const line of lines) {
          await h.typeLine(page, line);
        }
        // Up to the replay question: the update of the table comes after its answer.
        for (;;) {
          const shown = await h.screen(page);
          if (shown.rows.join('\n').includes('Jos jednom (d/n)')) break;
          const { board, highlighted } = h.readBoard(shown);
          const pick = String(h.choosePick(board, highlighted.column));
          lines.push(pick);
          await h.typeLine(page, pick);
        }
        tabs.push({ page, clock: win.clock, lines });
      }
      // Both answer at once, with no score file yet: both create it, both rewrite it.
      const reads = await Promise.all(tabs.map(({ page }) => h.probe(page, 'reads')));
      await Promise.all(tabs.map(({ page }) => page.keyboard.type('n\r')));
      await Promise.all(tabs.map(async (tab, k) => {
        await h.until(tab.page, (n) => window.dukalo.reads > n, reads[k]);
        await h.idle(tab.page);
        assert.match((await h.screen(tab.page)).rows.join('\n'), /Pritisni ENTER/);
        tab.lines.push('n');
      }));
      for (const tab of tabs) {
        await h.typeLine(tab.page, '');
        tab.lines.push('');
        assert.equal(await h.probe(tab.page, 'ended'), 0);
      }
      const stored = await h.storedFile(tabs[0].page);
      const text = stored.toString('latin1');
      assert.match(text, /Iva/);
      assert.match(text, /Jura/);
      // Exactly what one update after the other gives, in one order or the other.
      const oneThenOther = nativeFile(tabs);
      const otherThenOne = nativeFile([...tabs].reverse());
      assert.ok(stored.equals(oneThenOther) || stored.equals(otherThenOne), 'the table of two whole updates');
    } finally {
      await browser.close();
      h.removeProfile(profile);
    }
  });

  test('a tab that holds the lock makes the other wait at every update of the table', async () => {
    const profile = h.newProfile();
    const browser = await h.launch(profile, [], engine);
    const LOCK = 'dukalo:d&v.rez';
    try {
      const page = await h.openGame(browser, url, WINS[0]);
      const holder = await browser.newPage();
      await holder.goto(url);
      // The game's tab in front: a browser slows the timers of a tab behind another
      // (Firefox to a second or more a wait), which the game's waits are made of.
      await page.bringToFront();
      for (const [game, replay] of [[1, 'd'], [2, 'n']]) {
        for (const line of ['', 'a', WINS[0].name]) {
          await h.typeLine(page, line);
        }
        for (;;) {
          const shown = await h.screen(page);
          if (shown.rows.join('\n').includes('Jos jednom (d/n)')) break;
          const { board, highlighted } = h.readBoard(shown);
          await h.typeLine(page, String(h.choosePick(board, highlighted.column)));
        }
        // The other tab takes the table's lock and keeps it until told.
        await holder.evaluate((name) => new Promise((held) => {
          navigator.locks.request(name, { mode: 'exclusive' }, () => new Promise((release) => {
            window.releaseTable = () => release();
            held();
          }));
        }), LOCK);
        const reads = await h.probe(page, 'reads');
        await page.keyboard.type(`${replay}\r`);
        // The game's request for the lock waits behind the holder's, or else the game
        // goes on to the table's pause, its next read.
        const waiting = async ({ name, before }) =>
          (await navigator.locks.query()).pending.some((l) => l.name === name) ? 'waits' :
            window.dukalo.reads > before ? 'went on' : false;
        const seen = await h.until(page, waiting, { name: LOCK, before: reads });
        assert.equal(await seen.jsonValue(), 'waits', `update ${game}`);
        assert.equal(await h.probe(page, 'reads'), reads);
        assert.doesNotMatch((await h.screen(page)).rows.join('\n'), /Pritisni ENTER/);
        await holder.evaluate(() => window.releaseTable());
        await h.idle(page);
        assert.match((await h.screen(page)).rows.join('\n'), /Pritisni ENTER/, `update ${game} after the lock`);
        await h.typeLine(page, '');
      }
      assert.equal(await h.probe(page, 'ended'), 0);
    } finally {
      await browser.close();
      h.removeProfile(profile);
    }
  });
});
