// Faults of the browser's storage: a database whose transaction() throws, a read that
// fails, a write that fails. The stored table is kept whole and the page never hangs:
// the program gets an answer to every wait and ends with its error report where it must.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import * as h from './harness.mjs';

// Clocks at which the look-ahead of playToEnd wins its 6 x 6 game.
const FIRST = { clock: '10:00:00', name: 'Ana' };
const SECOND = { clock: '10:00:01', name: 'Bo' };

// Breaks the page's IndexedDB as window.faults says, counting down each fault:
// transaction() throws, get() fails, put() aborts its transaction.
function breakStorage() {
  window.faults = window.faults || {};
  const due = (kind) => {
    if ((window.faults[kind] || 0) > 0) {
      window.faults[kind] -= 1;
      return true;
    }
    return false;
  };
  // (Replaced by calls of any arguments: typed as anything.)
  const database = /** @type {any} */ (IDBDatabase.prototype);
  const store = /** @type {any} */ (IDBObjectStore.prototype);
  const transaction = database.transaction;
  database.transaction = function (...args) {
    if (due('transaction')) throw new DOMException('broken', 'InvalidStateError');
    return transaction.apply(this, args);
  };
  const get = store.get;
  store.get = function (...args) {
    if (!due('get')) return get.apply(this, args);
    const failed = { error: new DOMException('broken', 'UnknownError'), onsuccess: null, onerror: null };
    setTimeout(() => failed.onerror && failed.onerror({ target: failed }), 0);
    return failed;
  };
  const put = store.put;
  store.put = function (...args) {
    const request = put.apply(this, args);
    if (due('put')) this.transaction.abort();
    return request;
  };
}

async function playGame(page, name) {
  const opening = ['', 'a', name];
  for (const line of opening) {
    await h.typeLine(page, line);
  }
  const { lines, last } = await h.playToEnd(page);
  return { lines: [...opening, ...lines], last };
}

describe('storage faults', () => {
  let server;
  let url;
  let profile;
  let browser;
  let firstTable;
  let firstLines;

  before(async () => {
    ({ server, url } = await h.startServer());
    profile = h.newProfile();
    browser = await h.launch(profile);
    const page = await h.openGame(browser, url, FIRST);
    firstLines = (await playGame(page, FIRST.name)).lines;
    const folder = mkdtempSync(join(tmpdir(), 'dukalo-native-'));
    assert.equal(h.runNative(firstLines, { clock: FIRST.clock, folder }).status, 0);
    firstTable = readFileSync(join(folder, 'd&v.rez'));
    assert.deepEqual(await h.storedFile(page), firstTable);
    await page.close();
  });

  after(async () => {
    await browser?.close();
    server?.close();
    h.removeProfile(profile);
  });

  // Each fault stays for the whole game: the win cannot be stored, the old table stays.
  const lasting = [
    { what: 'transaction() throws', faults: { transaction: 1e9 } },
    { what: 'every read fails', faults: { get: 1e9 } },
    { what: 'every write fails', faults: { put: 1e9 } },
  ];
  for (const { what, faults } of lasting) {
    test(`${what}: the table is kept and the program ends with its error report`, async () => {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(`window.faults = ${JSON.stringify(faults)}; (${breakStorage})();`);
      await h.openGame(browser, url, { ...SECOND, page });
      const { last } = await playGame(page, SECOND.name);
      const status = await h.probe(page, 'ended');
      assert.notEqual(status, null, 'the program ended');
      assert.notEqual(status, 0, 'with its error report');
      assert.match(last.rows.join('\n'), /run-time error/);
      await page.evaluate(() => { window.faults = {}; });
      assert.deepEqual(await h.storedFile(page), firstTable, 'the stored table kept');
      await page.close();
    });
  }

  test('a read that fails once is tried again and the win goes in', async () => {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(`window.faults = { get: 1 }; (${breakStorage})();`);
    await h.openGame(browser, url, { ...SECOND, page });
    const { lines } = await playGame(page, SECOND.name);
    assert.equal(await h.probe(page, 'ended'), 0);
    // The same table as the native build's after both games.
    const folder = mkdtempSync(join(tmpdir(), 'dukalo-native-'));
    assert.equal(h.runNative(firstLines, { clock: FIRST.clock, folder }).status, 0);
    assert.equal(h.runNative(lines, { clock: SECOND.clock, folder }).status, 0);
    assert.deepEqual(await h.storedFile(page), readFileSync(join(folder, 'd&v.rez')));
    await page.close();
  });
});
