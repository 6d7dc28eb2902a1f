// The game for a screen reader: each screen's text rows, without its rules, in a live
// region once per screen update; the input labelled with what is asked.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { test } from 'node:test';

import * as h from './harness.mjs';

const site = h.sharedBrowser();

// Every content the live region takes, with the program's write count at that moment.
function watchRegion(page) {
  return page.evaluate(() => {
    window.spokenLog = [];
    new MutationObserver(() => {
      window.spokenLog.push({ text: document.getElementById('spoken').innerText, writes: window.dukalo.writes });
    }).observe(document.getElementById('spoken'), { childList: true });
  });
}

const label = (page) => page.$eval('.xterm-helper-textarea', (e) => e.getAttribute('aria-label'));

test('the live region reads each screen: the menu, the board, the computer\'s pick', async () => {
  const page = await h.openGame(site.browser, site.url);
  assert.equal(await page.$eval('#spoken', (e) => e.getAttribute('aria-live')), 'polite');
  assert.match(await h.probe(page, 'spoken'), /Pritisni ENTER/);
  assert.match(await label(page), /Enter/);

  await h.typeLine(page, '');
  assert.match(await h.probe(page, 'spoken'), /Izaberi velicinu polja/);
  assert.match(await label(page), /velicinu polja/);
  await h.typeLine(page, 'a');
  assert.match(await label(page), /ime/);

  await watchRegion(page);
  await h.typeLine(page, 'Meri');
  const shown = await h.screen(page);
  const { board, highlighted } = h.readBoard(shown);
  const spoken = (await h.probe(page, 'spoken')).split('\n');
  // The board's rows as text, the rules left out.
  assert.ok(spoken.some((row) => /^Meri\s*:\s*0\s+JA:\s*0$/.test(row)), spoken.join('|'));
  assert.ok(!spoken.some((row) => row.includes('═')), 'no rules');
  // Each row of the board with its cells in place, an emptied one as a dash.
  const numbers = spoken.filter((row) => /^(-?\d|—)( (-?\d|—))*$/.test(row));
  assert.deepEqual(numbers, board.map((values) => values.map((v) => (v === null ? '—' : String(v))).join(' ')));
  assert.ok(board.some((values) => values.includes(null)), 'an empty cell on the board to read');
  assert.match(await label(page), new RegExp(`potez.*stupac ${highlighted.column}\\)`));

  await h.typeLine(page, String(h.choosePick(board, highlighted.column)));
  const log = await page.evaluate(() => window.spokenLog);
  const writes = await h.probe(page, 'writes');
  // At most once per screen update, and the announcement of the computer's pick among them.
  assert.ok(log.length >= 2 && log.length <= writes, `${log.length} updates of the region`);
  for (let k = 1; k < log.length; ++k) {
    assert.ok(log[k].writes > log[k - 1].writes, 'one update of the region per write at most');
  }
  assert.ok(log.some((entry) => /Biram:\s*-?\d/.test(entry.text)), log.map((e) => e.text).join('\n---\n'));
  await page.close();
});

// ---- The reader's lines (?reader): the live region says what the program said ----

// Every content the live region takes: its lines, and whether the last one asks.
function watchLines(page) {
  return page.evaluate(() => {
    window.saidLog = [];
    new MutationObserver(() => {
      const lines = [...document.getElementById('spoken').children];
      window.saidLog.push({
        lines: lines.map((p) => p.textContent),
        asks: lines.length > 0 && lines[lines.length - 1].hasAttribute('data-asks'),
        writes: window.dukalo.writes,
      });
    }).observe(document.getElementById('spoken'), { childList: true });
  });
}

// The region's updates as the program wrote them: each line with CR LF, a question without.
function asWritten(updates) {
  return updates.map(({ lines, asks }) => lines.map((line, k) => (asks && k === lines.length - 1 ? line : `${line}\r\n`)).join('')).join('');
}

test('the reader\'s lines: a reading player plays every size by the live region alone', async () => {
  const page = await h.openGame(site.browser, site.url, { reader: true });
  // The first update came before the watch: it is read from the region as it stands.
  const first = await page.$eval('#spoken', (e) => ({
    lines: [...e.children].map((p) => p.textContent),
    asks: e.lastElementChild?.hasAttribute('data-asks') ?? false,
  }));
  assert.equal(first.lines[0], 'Dukalo i Ventir, igra za citac.');
  assert.ok(first.asks);
  assert.equal(await label(page), 'Pritisni ENTER ...');
  await watchLines(page);

  const folder = mkdtempSync(join(tmpdir(), 'dukalo-reader-'));
  const scoreFile = join(folder, 'd&v.rez');
  const player = spawn(h.READING_PLAYER, [scoreFile], { stdio: ['pipe', 'pipe', 'inherit'] });
  const answers = createInterface({ input: player.stdout });
  const lines = answers[Symbol.asyncIterator]();
  let told = 0;
  let heard = asWritten([first]);
  player.stdin.write(heard);
  const updates = [first];
  let typed = 0;
  for (;;) {
    const next = await lines.next();
    assert.ok(!next.done, 'the player stopped answering');
    await h.typeLine(page, next.value);
    ++typed;
    const log = await page.evaluate(() => window.saidLog);
    updates.push(...log.slice(told));
    const more = asWritten(log.slice(told));
    told = log.length;
    heard += more;
    player.stdin.write(more);
    if (await h.probe(page, 'ended') !== null) {
      break;
    }
  }
  // The last lines, the farewell, then the stored table for the player to compare.
  const stored = await h.storedFile(page);
  assert.ok(stored, 'a table stored');
  writeFileSync(scoreFile, stored);
  player.stdin.end();
  const report = [];
  for (let next = await lines.next(); !next.done; next = await lines.next()) report.push(next.value);
  assert.deepEqual(report.filter((line) => line.startsWith('fault')), []);
  assert.match(report[report.length - 1], /^heard 4 games, [1-4] won, [1-4] lost$/);
  assert.ok(typed > 20);
  assert.match(heard, /Hvala na igri i dovidjenja !\r\nSpecial thanks to Lucija Horat !\r\n$/);
  // No escape, no line over the braille display's 40 cells, one update of the region per write.
  for (const { lines: said } of updates) {
    for (const line of said) {
      assert.ok(!line.includes('\x1b'), line);
      assert.ok([...line].length <= 40, line);
    }
  }
  const log = await page.evaluate(() => window.saidLog);
  for (let k = 1; k < log.length; ++k) assert.ok(log[k].writes > log[k - 1].writes, 'one update per write');
  rmSync(folder, { recursive: true, force: true });
  await page.close();
});
