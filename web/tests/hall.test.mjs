// The page against a hall of fame: dukalo-hall serving a copy of the site whose
// configuration names the hall at its own address (as make hall-serve does). A won game
// is sent only when the player asks, its rank is shown, and the hall's view replays an
// entry in the terminal with the bytes of the native replay.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import * as h from './harness.mjs';

const HALL = process.env.DUKALO_HALL_BINARY || join(h.SOURCE, 'build', 'dukalo-hall');
const CORPUS = readFileSync(join(h.SOURCE, 'tests', 'games', 'corpus.txt'), 'latin1');
// A won game of the corpus, 6 x 6 on the deal of seed 7, and a lost one on seed 0.
const WON = CORPUS.split(/(?=^game )/m).find((game) => /\r\nsize 6\r\nseed 7\r\n/.test(game));
const LOST = CORPUS.split(/(?=^game )/m).find((game) => /\r\nsize 6\r\nseed 0\r\nname "Ana"/.test(game));

function typedLines(game) {
  return [...game.matchAll(/^line "((?:[^"\\]|\\.)*)"\r$/gm)].map((match) => match[1].replace(/\\(.)/g, '$1'));
}

// The hall on 127.0.0.1 and a free port, ready once it says where it listens.
function startHall(folder, site) {
  return new Promise((resolve, reject) => {
    const child = spawn(HALL, ['--db', join(folder, 'hall.sqlite'), '--host', '127.0.0.1', '--port', '0',
      '--rate', '0', '--site', site], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (data) => {
      out += data;
      const ready = /listening on (http:\/\/127\.0\.0\.1:\d+)\n/.exec(out);
      if (ready) resolve({ child, url: `${ready[1]}/` });
    });
    child.on('exit', (code) => reject(new Error(`dukalo-hall ended (${code}): ${out}`)));
  });
}

describe('the page against a hall of fame', { skip: !existsSync(HALL) && 'dukalo-hall is not built' }, () => {
  test('a won game is sent when the player asks, shows its rank, and replays from the hall', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'dukalo-hall-page-'));
    const site = join(folder, 'site');
    cpSync(h.SITE, site, { recursive: true });
    writeFileSync(join(site, 'config.js'), "export const HALL_ADDRESS = '/';\n");
    const { child, url } = await startHall(folder, site);
    const profile = h.newProfile();
    const browser = await h.launch(profile);
    try {
      const page = await browser.newPage();
      page.pageErrors = [];
      page.on('pageerror', (error) => page.pageErrors.push(/** @type {Error} */ (error).message));
      // In English: the end screen's headline is told in every language.
      await page.goto(`${url}?clock=10:00:00&record&lang=en#raspored=6:7`);
      await h.until(page, () => window.dukalo && window.dukalo.writes > 0);
      await h.idle(page);
      assert.equal(await page.$eval('#hall-open', (button) => /** @type {HTMLElement} */ (button).hidden), false);
      for (const line of ['', 'a', 'Mirko', ...typedLines(WON)]) {
        await h.typeLine(page, line);
      }
      await h.playToEnd(page);
      await h.until(page, () => !document.getElementById('again-deal').hidden);
      // Nothing is sent before the player asks.
      const before = await (await fetch(`${url}api/hall/6`)).json();
      assert.deepEqual(before.entries, []);
      assert.equal(await page.$eval('#hall-send', (button) => /** @type {HTMLElement} */ (button).hidden), false);
      await page.click('#hall-send');
      await h.until(page, () => /place/.test(document.getElementById('notes').textContent));
      assert.equal(await page.$eval('#notes', (said) => said.textContent),
        'The game is in the hall of fame: place 1 (6 x 6).');
      assert.equal(await page.$eval('#hall-send', (button) => /** @type {HTMLElement} */ (button).hidden), true);
      const after = await (await fetch(`${url}api/hall/6`)).json();
      assert.equal(after.entries.length, 1);
      assert.equal(after.entries[0].name, 'Mirko');
      assert.equal(after.entries[0].player, 28);

      // The hall's view, and its entry replayed in the terminal.
      await page.click('#hall-open');
      await h.until(page, () => document.getElementById('hall').dataset.shown === 'yes');
      const rows = await page.$$eval('#hall-tables tbody tr', (trs) => trs.map((tr) => tr.innerText));
      assert.equal(rows.length, 1);
      assert.match(rows[0], /^1\.\s+Mirko\s+28\s+20\s/);
      const before_replay = (await h.recorded(page)).length;
      await page.click('#hall-tables button');
      await h.until(page, () => window.dukalo.ended === null);
      await h.until(page, () => window.dukalo.ended !== null);
      assert.equal(await h.probe(page, 'ended'), 0);
      const game = await (await fetch(`${url}${after.entries[0].game.slice(1)}`)).text();
      const replayFolder = mkdtempSync(join(tmpdir(), 'dukalo-hall-replay-'));
      writeFileSync(join(replayFolder, 'igra.txt'), game.replace(/\n/g, '\r\n'), 'latin1');
      const native = h.runNative([], { folder: replayFolder, args: ['--language=en', '--replay', 'igra.txt', '--speed', '1000'] });
      assert.equal(native.status, 0);
      const replayed = (await h.recorded(page)).subarray(before_replay);
      assert.ok(replayed.length > 1000);
      assert.deepEqual(replayed.subarray(replayed.length - native.output.length), native.output);
      assert.equal(await page.$eval('#hall-send', (button) => /** @type {HTMLElement} */ (button).hidden), true, 'a replay is not offered to the hall');
      assert.deepEqual(page.pageErrors, []);
      rmSync(replayFolder, { recursive: true, force: true });

      // A game lost is not offered (in Croatian).
      const lost = await browser.newPage();
      await lost.goto(`${url}?clock=10:00:00&record#raspored=6:0`);
      await h.until(lost, () => window.dukalo && window.dukalo.writes > 0);
      await h.idle(lost);
      for (const line of ['', 'a', 'Ana', ...typedLines(LOST)]) {
        await h.typeLine(lost, line);
      }
      await h.playToEnd(lost);
      await h.until(lost, () => !document.getElementById('again-deal').hidden);
      assert.equal(await lost.$eval('#hall-send', (button) => /** @type {HTMLElement} */ (button).hidden), true);
    } finally {
      await browser.close();
      h.removeProfile(profile);
      child.kill('SIGTERM');
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test('with no hall in the configuration the page offers none', async () => {
    const { server, url } = await h.startServer();
    const profile = h.newProfile();
    const browser = await h.launch(profile);
    try {
      const page = await h.openGame(browser, url, { clock: '10:00:00' });
      assert.equal(await page.$eval('#hall-open', (button) => /** @type {HTMLElement} */ (button).hidden), true);
      assert.equal(await page.$eval('#hall-send', (button) => /** @type {HTMLElement} */ (button).hidden), true);
    } finally {
      await browser.close();
      h.removeProfile(profile);
      server.close();
    }
  });
});
