// Where the page cannot run it says what is missing and what to do, and starts no
// game: opened from disk (file://), without module scripts, without WebAssembly, a
// module that does not load, no JavaScript at all. Without storage the game runs, and
// the page says from the start, in a live region, that the results are not kept.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { describe, test } from 'node:test';

import * as h from './harness.mjs';

// The message, once the page has shown it; and whether the game started.
async function message(page) {
  await h.until(page, () => document.getElementById('cannot') && !document.getElementById('cannot').hidden);
  return page.evaluate(() => ({
    text: document.getElementById('cannot').textContent,
    role: document.getElementById('cannot').getAttribute('role'),
    started: (window.dukalo?.writes ?? 0) > 0,
    screenShown: getComputedStyle(document.getElementById('stage')).display !== 'none',
    missing: window.dukaloCannotRun,
  }));
}

for (const engine of h.ENGINES) {
  describe(`where the page cannot run (${engine})`, () => {
    const site = h.sharedBrowser(engine);

    test('opened from disk: what to do, with the command that serves the folder', async () => {
      const page = await site.browser.newPage();
      await page.goto(pathToFileURL(join(h.SITE, 'index.html')).href);
      const shown = await message(page);
      assert.equal(shown.missing, 'file');
      assert.match(shown.text, /file:\/\//);
      assert.match(shown.text, /python3 -m http\.server -d \. -b 127\.0\.0\.1 8437/);
      assert.match(shown.text, /http:\/\/127\.0\.0\.1:8437\//);
      assert.equal(shown.role, 'alert');
      assert.equal(shown.started, false);
      assert.equal(shown.screenShown, false);
      await page.close();
    });

    const lacking = [
      { what: 'WebAssembly', missing: 'wasm', remove: () => { delete window.WebAssembly; }, says: /WebAssembly/ },
      { what: 'module scripts', missing: 'modules', remove: () => { delete HTMLScriptElement.prototype.noModule; },
        says: /module/ },
    ];
    for (const { what, missing, remove, says } of lacking) {
      test(`a browser without ${what}: what is missing and what to do`, async () => {
        const page = await site.browser.newPage();
        await page.evaluateOnNewDocument(remove);
        await page.goto(`${site.url}?clock=10:00:07`);
        const shown = await message(page);
        assert.equal(shown.missing, missing);
        assert.match(shown.text, says);
        assert.match(shown.text, /preglednik/);
        // The modules, run before the message shows, started nothing.
        assert.equal(shown.started, false);
        await page.close();
      });
    }

    // A language asked by a name that every object has: the message in Croatian all the same.
    test('a language asked as ?lang=constructor: the message in Croatian', async () => {
      const page = await site.browser.newPage();
      await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
      await page.goto(`${site.url}?clock=10:00:07&lang=constructor`);
      const shown = await message(page);
      assert.equal(shown.missing, 'wasm');
      assert.match(shown.text, /preglednik/);
      await page.close();
    });
  });
}

describe('a module that does not load, and no storage', () => {
  const site = h.sharedBrowser();

  test('a module refused: the page says so and what to do', async () => {
    const page = await site.browser.newPage();
    await page.setRequestInterception(true);
    page.on('request', (request) => (request.url().endsWith('/dukalo.js') ? request.abort() : request.continue()));
    await page.goto(`${site.url}?clock=10:00:07`);
    const shown = await message(page);
    assert.equal(shown.missing, 'failed');
    assert.match(shown.text, /text\/javascript/);
    await page.close();
  });

  test('without JavaScript: what to do, in place of the game', async () => {
    const page = await site.browser.newPage();
    await page.setJavaScriptEnabled(false);
    await page.goto(site.url);
    const shown = await page.evaluate(() => {
      const text = document.querySelector('main .cannot');
      return { text: text.textContent, height: text.getBoundingClientRect().height,
        inWindow: text.getBoundingClientRect().bottom <= window.innerHeight,
        stage: getComputedStyle(document.getElementById('stage')).display };
    });
    assert.match(shown.text, /JavaScript/);
    assert.ok(shown.height > 0 && shown.inWindow);
    assert.equal(shown.stage, 'none');
    await page.close();
  });

  const refusals = [
    { what: 'no IndexedDB', break: () => { Object.defineProperty(window, 'indexedDB', { value: undefined }); } },
    {
      what: 'an IndexedDB that refuses to open',
      break: () => {
        IDBFactory.prototype.open = /** @type {any} */ (function () {
          const request = { error: new DOMException('refused', 'UnknownError'), onerror: null, onsuccess: null };
          setTimeout(() => request.onerror && request.onerror({ target: request }), 0);
          return request;
        });
      },
    },
  ];
  for (const refusal of refusals) {
    test(`${refusal.what}: the note at the start, in a live region, and the game runs`, async () => {
      const page = await site.browser.newPage();
      await page.evaluateOnNewDocument(refusal.break);
      await h.openGame(site.browser, site.url, { page });
      await h.until(page, () => document.getElementById('notes').textContent !== '');
      const note = await page.evaluate(() => {
        const notes = document.getElementById('notes');
        return { text: notes.textContent, role: notes.getAttribute('role'), shown: notes.getBoundingClientRect().height > 0 };
      });
      assert.match(note.text, /rezultati ostaju samo do zatvaranja stranice/);
      assert.equal(note.role, 'status');
      assert.ok(note.shown);
      // At the title, before any game: and the game goes on.
      assert.match((await h.screen(page)).rows.join('\n'), /D U K A L O/);
      await h.typeLine(page, '');
      assert.match((await h.screen(page)).rows.join('\n'), /Izaberi velicinu polja/);
      await page.close();
    });
  }
});
