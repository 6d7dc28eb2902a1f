// The game for a screen reader: each screen's text rows, without its rules, in a live
// region once per screen update; the input labelled with what is asked.
import assert from 'node:assert/strict';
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
