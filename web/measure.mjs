// Figures of the web build: node web/measure.mjs [SITE]. The site's files raw and
// gzipped; in headless Chromium on 127.0.0.1 the bytes a first and a second load
// transfer and the time from the navigation to the title screen drawn; the processor
// time of the whole browser while the game waits for the player, on the real clock;
// and Lighthouse's scores, mobile and desktop.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { lighthouseScores, printScores } from './lighthouse.mjs';
import * as h from './tests/harness.mjs';

const site = process.argv[2] || h.SITE;
const LOADS = 7;
const WAIT_SECONDS = 10;

function table(rows) {
  const widths = rows[0].map((_, k) => Math.max(...rows.map((row) => String(row[k]).length)));
  for (const row of rows) {
    console.log(row.map((cell, k) => (k === 0 ? String(cell).padEnd(widths[k]) : String(cell).padStart(widths[k]))).join('  '));
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// ---- The files ----
const files = readdirSync(site).sort();
const sizes = [['file', 'bytes', 'gzip -9']];
let total = 0;
let totalZipped = 0;
for (const name of files) {
  const bytes = readFileSync(join(site, name));
  const zipped = name.endsWith('.woff2') ? bytes.length : gzipSync(bytes, { level: 9 }).length;
  total += bytes.length;
  totalZipped += zipped;
  sizes.push([name, bytes.length, zipped]);
}
sizes.push(['all', total, totalZipped]);
table(sizes);
console.log();

// CPU seconds (user + system) of each process of the browser, by process id.
function browserCpuSeconds(browser) {
  const ticks = 100;
  const pids = new Set([browser.process().pid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const entry of readdirSync('/proc')) {
      if (!/^\d+$/.test(entry) || pids.has(Number(entry))) continue;
      try {
        const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
        const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
        if (pids.has(parent)) {
          pids.add(Number(entry));
          grown = true;
        }
      } catch {
        // Gone meanwhile.
      }
    }
  }
  const seconds = new Map();
  for (const pid of pids) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      seconds.set(pid, (Number(fields[11]) + Number(fields[12])) / ticks);
    } catch {
      // Gone meanwhile.
    }
  }
  return seconds;
}

const { server, url } = await h.startServer();
const profile = h.newProfile();
const browser = await h.launch(profile);
try {
  // ---- Loading ----
  const loads = [];
  for (let k = 0; k < LOADS; ++k) {
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.setBypassServiceWorker(true);
    const client = await page.createCDPSession();
    await client.send('Network.enable');
    let transferred = 0;
    client.on('Network.loadingFinished', (event) => { transferred += event.encodedDataLength; });
    await page.goto(url);
    await h.until(page, () => window.dukalo && window.dukalo.firstShownAt > 0);
    const times = await page.evaluate(() => ({
      start: window.dukalo.startedAt, write: window.dukalo.firstWriteAt, shown: window.dukalo.firstShownAt }));
    loads.push({ transferred, ...times });
    await page.close();
  }
  // A second load: from the service worker's cache, and without a worker from the
  // browser's cache, asking the server again (304 for every file unchanged).
  const second = {};
  for (const kind of ['worker', 'http']) {
    const fresh = h.newProfile();
    const other = await h.launch(fresh);
    try {
      const page = await other.newPage();
      await page.setBypassServiceWorker(kind === 'http');
      await page.goto(url);
      await h.until(page, () => window.dukalo && window.dukalo.firstShownAt > 0);
      if (kind === 'worker') {
        await h.until(page, () => navigator.serviceWorker.controller !== null);
      }
      const client = await page.createCDPSession();
      await client.send('Network.enable');
      let transferred = 0;
      let fromWorker = 0;
      client.on('Network.responseReceived', (event) => { if (event.response.fromServiceWorker) fromWorker += 1; });
      client.on('Network.loadingFinished', (event) => { transferred += event.encodedDataLength; });
      await page.goto(url);
      await h.until(page, () => window.dukalo && window.dukalo.firstShownAt > 0);
      await new Promise((done) => setTimeout(done, 500));
      second[kind] = { transferred, fromWorker };
    } finally {
      await other.close();
      h.removeProfile(fresh);
    }
  }
  table([
    ['first load (median of ' + LOADS + ', no cache)', 'value'],
    ['bytes transferred', median(loads.map((l) => l.transferred))],
    ['second load, service worker: bytes over the network', second.worker.transferred],
    ['second load, service worker: files from its cache', second.worker.fromWorker],
    ['second load, no worker, 304s: bytes transferred', second.http.transferred],
    ['navigation to program start (ms)', median(loads.map((l) => l.start)).toFixed(1)],
    ['navigation to first write (ms)', median(loads.map((l) => l.write)).toFixed(1)],
    ['navigation to title screen drawn (ms)', median(loads.map((l) => l.shown)).toFixed(1)],
  ]);
  console.log();

  // ---- Waiting ----
  const page = await browser.newPage();
  let client = await page.createCDPSession();
  await client.send('Performance.enable');
  const taskSeconds = async () => (await client.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const waiting = [['waiting for the player, ' + WAIT_SECONDS + ' s', 'browser CPU %', 'page main thread %']];
  const measure = async (what) => {
    await new Promise((done) => setTimeout(done, 1000));
    const cpu0 = browserCpuSeconds(browser);
    const task0 = await taskSeconds();
    const wall0 = Date.now();
    await new Promise((done) => setTimeout(done, WAIT_SECONDS * 1000));
    const wall = (Date.now() - wall0) / 1000;
    // What each process used meanwhile: one that ended in between counts for nothing.
    let used = 0;
    for (const [pid, seconds] of browserCpuSeconds(browser)) used += seconds - (cpu0.get(pid) || 0);
    waiting.push([what, (100 * used / wall).toFixed(2),
      (100 * ((await taskSeconds()) - task0) / wall).toFixed(2)]);
  };
  await page.goto('about:blank');
  await measure('an empty page, for comparison');
  await page.goto(url);
  await h.until(page, () => window.dukalo && window.dukalo.reading);
  client = await page.createCDPSession();
  await client.send('Performance.enable');
  await measure('title screen, at the pause');
  for (const line of ['', 'a', 'Meri']) {
    await h.typeLine(page, line);
  }
  await measure('board, at the move prompt');
  await h.typeLine(page, 'i');
  await measure('exit screen, ended (blinking name)');
  table(waiting);
  await page.close();
  console.log();
  printScores(await lighthouseScores(url));
} finally {
  await browser.close();
  server.close();
  h.removeProfile(profile);
}
