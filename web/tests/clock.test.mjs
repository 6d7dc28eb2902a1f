// The page on the real clock: the computer's announcement stays on the screen for one
// to two seconds, the page waiting meanwhile.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as h from './harness.mjs';

const site = h.sharedBrowser();

test('an announcement stays on the screen one to two seconds by the real clock', async () => {
  const page = await h.openGame(site.browser, site.url, { clock: null });
  assert.equal(await h.probe(page, 'testClock'), false);
  for (const line of ['', 'a', 'Sat']) {
    await h.typeLine(page, line);
  }
  const { board, highlighted } = h.readBoard(await h.screen(page));
  await h.typeLine(page, String(h.choosePick(board, highlighted.column)));
  const writes = await page.evaluate(() => window.dukalo.writeLog.map((w) => ({
    at: w.at, announcement: new TextDecoder().decode(w.bytes).includes('Biram:') })));
  const shown = writes.findIndex((w) => w.announcement);
  assert.ok(shown > 0 && shown + 1 < writes.length, 'the announcement and the screen after it');
  // The wait ends at the second change of the clock's seconds: after 1 to 2 seconds,
  // with a little for the timer and the next screen.
  const seconds = (writes[shown + 1].at - writes[shown].at) / 1000;
  assert.ok(seconds >= 1 && seconds <= 2.1, `the announcement stood ${seconds} s`);
  await page.close();
});
