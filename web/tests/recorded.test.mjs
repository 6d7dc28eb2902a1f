// Recorded games in the page: every game recorded in the storage as the native game
// records it; a game shared as a link replays with the native replay's bytes; a deal
// shared as a link, or played again, is the native game on that deal.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import * as h from './harness.mjs';

const CORPUS = readFileSync(join(h.SOURCE, 'tests', 'games', 'corpus.txt'), 'latin1');
// The corpus's first game, and its first game left with i.
const games = CORPUS.split(/(?=^game )/m).slice(1);

function base64url(text) {
  return Buffer.from(text, 'latin1').toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

async function openLinked(browser, url, fragment, clock = '10:00:00', { idle = true } = {}) {
  const page = await browser.newPage();
  page.pageErrors = [];
  page.on('pageerror', (error) => page.pageErrors.push(error.message));
  await page.goto(`${url}?${clock ? `clock=${clock}&` : ''}record${fragment}`);
  await h.until(page, () => window.dukalo && window.dukalo.writes > 0);
  if (idle) await h.idle(page);
  return page;
}

describe('recorded games in the page', () => {
  const site = h.sharedBrowser();

  test('a game is recorded in the storage as the native game records it; its deal plays again', async () => {
    const page = await h.openGame(site.browser, site.url, { clock: '10:00:00' });
    const opening = ['', 'b', 'Iva'];
    for (const line of opening) {
      await h.typeLine(page, line);
    }
    const { lines } = await h.playToEnd(page);
    const native = h.runNative([...opening, ...lines], { clock: '10:00:00', args: ['--record', 'igre.txt'] });
    assert.equal(native.status, 0);
    assert.deepEqual(await h.recorded(page), native.output, 'the game is the same game with the record kept');
    const stored = await h.storedFile(page, 'igre.txt');
    assert.deepEqual(stored, readFileSync(join(native.folder, 'igre.txt')));
    assert.match(stored.toString('latin1'), /^dukalo recorded games 1\r\ngame .*\r\nsize 7\r\n/);

    // After the run: the deal again, and links to the game and to its deal.
    await h.until(page, () => !document.getElementById('again-deal').hidden);
    const links = await page.evaluate(() => [/** @type {HTMLAnchorElement} */ (document.getElementById('share-game')).href,
      /** @type {HTMLAnchorElement} */ (document.getElementById('share-deal')).href]);
    const seed = /\r\nseed (\d+)\r\n/.exec(stored.toString('latin1'))[1];
    assert.ok(links[1].endsWith(`#raspored=7:${seed}`), links[1]);
    assert.match(links[0], /#igra=[A-Za-z0-9_-]+$/);
    const before = (await h.recorded(page)).length;
    await page.click('#again-deal');
    await h.until(page, () => window.dukalo.ended === null && window.dukalo.writes > 0);
    await h.idle(page);
    for (const line of ['', 'a', 'Iva']) {
      await h.typeLine(page, line);
    }
    const again = h.runNative(['', 'a', 'Iva'], { clock: '10:00:00', args: ['--deal', `7:${seed}`] });
    const web = (await h.recorded(page)).subarray(before);
    assert.deepEqual(web, again.output.subarray(0, web.length), 'the same deal, whatever the size letter');
    assert.ok(web.length > 1000);
    assert.deepEqual(page.pageErrors, []);
    await page.evaluate(() => indexedDB.deleteDatabase('dukalo'));
    await page.close();
  });

  test('a game shared as a link replays with the bytes of the native replay', async () => {
    for (const game of [games[0], games.find((text) => /\r\nleft\r\n/.test(text))]) {
      const page = await openLinked(site.browser, site.url, `#igra=${base64url(game)}`);
      await h.until(page, () => window.dukalo.ended !== null);
      const folder = mkdtempSync(join(tmpdir(), 'dukalo-replay-'));
      writeFileSync(join(folder, 'igra.txt'), `dukalo recorded games 1\r\n${game}`, 'latin1');
      const native = h.runNative([], { folder, args: ['--replay', 'igra.txt', '--speed', '1000'] });
      assert.equal(native.status, 0);
      assert.equal(await h.probe(page, 'ended'), 0);
      assert.deepEqual(await h.recorded(page), native.output);
      // After the replay: its own deal again, and its link.
      await h.until(page, () => !document.getElementById('again-deal').hidden);
      const deal = /\r\nsize (\d)\r\nseed (\d+)\r\n/.exec(game);
      assert.ok((await page.$eval('#share-deal', (a) => a.href)).endsWith(`#raspored=${deal[1]}:${deal[2]}`));
      assert.ok((await page.$eval('#share-game', (a) => a.href)).includes('#igra='));
      assert.deepEqual(page.pageErrors, []);
      await page.evaluate(() => indexedDB.deleteDatabase('dukalo'));
      await page.close();
    }
  });

  test('a deal shared as a link is played, and a broken link plays the clock\'s deal', async () => {
    /** @type {[string, string[]][]} */
    const links = [['#raspored=9:41', ['--deal', '9:41']], ['#raspored=5:1', []], ['#igra=!!', []]];
    for (const [fragment, args] of links) {
      const page = await openLinked(site.browser, site.url, fragment);
      for (const line of ['', 'a', 'Ana']) {
        await h.typeLine(page, line);
      }
      const native = h.runNative(['', 'a', 'Ana'], { clock: '10:00:00', args });
      const web = await h.recorded(page);
      assert.deepEqual(web, native.output.subarray(0, web.length), fragment);
      assert.ok(web.length > 1000);
      await page.evaluate(() => indexedDB.deleteDatabase('dukalo'));
      await page.close();
    }
  });

  test('a key pauses the replay on the page and i leaves it', async () => {
    for (const keys of ['i', ' i']) {
      // The real clock: the replay takes its time, a second a typed line.
      // A replay never waits for a line: the page is not waited on to be idle.
      const page = await openLinked(site.browser, site.url, `#igra=${base64url(games[0])}`, null, { idle: false });
      await h.until(page, () => atob(window.dukalo.recorded('output')).includes('Biram:'));
      await page.keyboard.type(keys);
      await h.until(page, () => window.dukalo.ended !== null);
      assert.equal(await h.probe(page, 'ended'), 0);
      // Left before its end: no result was drawn.
      assert.ok(!(await h.recorded(page)).toString('latin1').includes('POBJED'), keys);
      assert.deepEqual(page.pageErrors, []);
      await page.close();
    }
  });
});
