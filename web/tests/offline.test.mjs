// The site installed and offline: the manifest and the service worker make it
// installable; after one visit a reload and a new tab start without the network, with
// the same score table; a new build's worker takes over whole at the next start.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { serve } from '../serve.mjs';
import * as h from './harness.mjs';

const WIN = { clock: '10:00:00', name: 'Ana' };

function controlled(page) {
  return h.until(page, () => navigator.serviceWorker.controller !== null);
}

async function titleShown(page) {
  await h.until(page, () => window.dukalo && window.dukalo.reading);
  assert.match((await h.screen(page)).rows.join('\n'), /D U K A L O/);
}

for (const engine of h.ENGINES) test(`after one visit a reload and a new tab start offline with the table kept (${engine}); installable`, async () => {
  const { server, url } = await h.startServer();
  const profile = h.newProfile();
  const browser = await h.launch(profile, [], engine);
  try {
    const page = await h.openGame(browser, url, WIN);
    await controlled(page);
    if (engine === 'chromium') {
      // What Chromium says of the site as an app.
      const client = await page.createCDPSession();
      const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const manifest = JSON.parse((await client.send('Page.getAppManifest')).data);
      assert.equal(manifest.display, 'standalone');
      assert.deepEqual(manifest.icons.map((icon) => `${icon.sizes} ${icon.purpose ?? 'any'}`).sort(),
        ['192x192 any', '512x512 any', '512x512 maskable']);
      assert.notEqual(manifest.icons.find((icon) => icon.purpose === 'maskable').src,
        manifest.icons.find((icon) => icon.sizes === '512x512' && icon.purpose !== 'maskable').src, 'a maskable icon of its own');
    }
    assert.ok(await page.$eval('meta[name=description]', (e) => e.content.length > 20));

    for (const line of ['', 'a', WIN.name]) {
      await h.typeLine(page, line);
    }
    await h.playToEnd(page);
    const table = await h.storedFile(page);
    assert.match(table.toString('latin1'), /Ana/);

    // Offline: the browser's network off, and the server gone (Firefox's emulation
    // leaves the worker's own requests on the network).
    await page.setOfflineMode(true);
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
    const fromWorker = [];
    page.on('response', (response) => fromWorker.push(response.fromServiceWorker()));
    await page.reload();
    await titleShown(page);
    // A file the worker does not keep cannot be fetched; the worker controls the page.
    assert.equal(await page.evaluate(() => fetch(`not-kept-${Date.now()}.txt`).then(() => 'fetched', () => 'failed')), 'failed');
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
    // (WebDriver BiDi does not say where a response came from.)
    if (engine === 'chromium') {
      assert.ok(fromWorker.length > 5 && fromWorker.every(Boolean), 'every file from the worker');
    }
    assert.deepEqual(await h.storedFile(page), table, 'the table after an offline reload');

    const tab = await browser.newPage();
    await tab.setOfflineMode(true);
    await tab.goto(`${url}?clock=${WIN.clock}`);
    await titleShown(tab);
    assert.deepEqual(await h.storedFile(tab), table, 'the table in a new tab offline');
    // The whole game from the cache: the menu, the board.
    for (const line of ['', 'a', 'Bo']) {
      await h.typeLine(tab, line);
    }
    assert.match((await h.screen(tab)).rows.join('\n'), /═ ═ ═/);
  } finally {
    await browser.close();
    if (server.listening) server.close();
    h.removeProfile(profile);
  }
});

test('a new build replaces the cache of the old one whole at the next start', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'dukalo-site-'));
  cpSync(h.SITE, folder, { recursive: true });
  const server = await serve(folder);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const profile = h.newProfile();
  const browser = await h.launch(profile);
  try {
    const page = await h.openGame(browser, url, WIN);
    await controlled(page);
    const cacheNames = () => page.evaluate(() => caches.keys());
    const before = await cacheNames();
    assert.equal(before.length, 1);

    // The next build: another page.js, and so another version of the worker.
    writeFileSync(join(folder, 'page.js'), `${readFileSync(join(folder, 'page.js'), 'utf8')}\nwindow.nextBuild = true;\n`);
    const worker = readFileSync(join(folder, 'sw.js'), 'utf8');
    writeFileSync(join(folder, 'sw.js'), worker.replace(/const VERSION = '([^']*)'/, "const VERSION = '$1-next'"));

    // The worker of the new build installs at the next start, while the old build runs on.
    await page.reload();
    await titleShown(page);
    await h.until(page, () => window.nextBuild === true ||
      navigator.serviceWorker.getRegistration().then((r) => r !== undefined && r.waiting !== null));
    // Once no tab runs the old build, a start is the new build alone, from its own cache alone.
    await page.close();
    const next = await h.openGame(browser, url, WIN);
    await h.until(next, () => window.nextBuild === true);
    await titleShown(next);
    await h.until(next, () => caches.keys().then((names) => names.length === 1));
    const after = await next.evaluate(() => caches.keys());
    assert.notDeepEqual(after, before);
    assert.match(after[0], /-next$/);
  } finally {
    await browser.close();
    server.close();
    h.removeProfile(profile);
    rmSync(folder, { recursive: true, force: true });
  }
});
