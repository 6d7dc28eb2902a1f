// What the browser tests share: the site served on 127.0.0.1, Debian's Chromium (over
// the DevTools protocol) and Firefox ESR (over WebDriver BiDi) driven by puppeteer-core,
// the game's screen read from the page's terminal, typing, and the native binary run
// with the same clock and the same typed lines for comparison.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { inflateSync } from 'node:zlib';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import puppeteer from 'puppeteer-core';

import { serve } from '../serve.mjs';

const HERE = dirname(fileURLToPath(import.meta.url));
export const SOURCE = resolve(HERE, '..', '..');
export const SITE = process.env.DUKALO_SITE || join(SOURCE, 'build-web', 'site');
export const BINARY = process.env.DUKALO_BINARY || join(SOURCE, 'build', 'dukalo');
export const READING_PLAYER = process.env.DUKALO_READING_PLAYER || join(SOURCE, 'build', 'dukalo_reading_player');
export const CLOCK_HOOK = process.env.DUKALO_CLOCK_HOOK || join(SOURCE, 'build', 'tests', 'libdukalo_clock_hook.so');
// Pictures for a person to look at go beside the site.
export const PICTURES = dirname(SITE);
// CHROMIUM names the browser; else the first chromium on the PATH.
export const CHROMIUM = process.env.CHROMIUM || findOnPath(['chromium', 'chromium-browser']) || '/usr/bin/chromium';
// FIREFOX names the second engine; else Debian's Firefox ESR.
export const FIREFOX = process.env.FIREFOX || findOnPath(['firefox-esr']) || '/usr/bin/firefox-esr';
// The engines the tests of a whole game, the kept table and the offline start run in.
export const ENGINES = ['chromium', 'firefox'];

function findOnPath(names) {
  for (const folder of (process.env.PATH || '').split(':')) {
    for (const name of names) {
      const path = join(folder, name);
      if (folder && existsSync(path)) return path;
    }
  }
  return null;
}

export async function startServer(site = SITE) {
  const server = await serve(site);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

export function newProfile() {
  return mkdtempSync(join(tmpdir(), 'dukalo-chromium-'));
}

export function removeProfile(profile) {
  rmSync(profile, { recursive: true, force: true });
}

// Chromium (or Firefox) with no network of its own, in the given profile folder (kept
// between launches, so that a second launch is a browser restart). In Croatian unless the
// extra arguments name other languages (--accept-lang=en-US,en): the page takes the browser's.
export function launch(profile, extraArgs = [], engine = 'chromium') {
  const otherLanguage = extraArgs.some((arg) => arg.startsWith('--accept-lang='));
  if (engine === 'firefox') {
    return puppeteer.launch({ browser: 'firefox', executablePath: FIREFOX, headless: true, userDataDir: profile,
      args: extraArgs, defaultViewport: { width: 1100, height: 800 },
      extraPrefsFirefox: {
        'network.captive-portal-service.enabled': false,
        'browser.safebrowsing.update.enabled': false,
        'app.update.enabled': false,
        'network.connectivity-service.enabled': false,
        ...(otherLanguage ? {} : { 'intl.accept_languages': 'hr' }),
      } });
  }
  const language = otherLanguage ? [] : ['--accept-lang=hr'];
  const args = [...language, ...extraArgs, '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-features=Translate,MediaRouter,OptimizationHints', '--window-size=1100,800'];
  if (process.getuid && process.getuid() === 0) {
    // Chromium will not start as root with its sandbox; users never run the tests so.
    args.push('--no-sandbox');
  }
  return puppeteer.launch({ executablePath: CHROMIUM, headless: true, userDataDir: profile, args,
    defaultViewport: { width: 1100, height: 800 } });
}

// The site served and one browser for the tests of a file or a describe: the hooks
// that start and stop them are registered where this is called.
export function sharedBrowser(engine = 'chromium') {
  const shared = { server: null, url: null, profile: null, browser: null, engine };
  before(async () => {
    ({ server: shared.server, url: shared.url } = await startServer());
    shared.profile = newProfile();
    shared.browser = await launch(shared.profile, [], engine);
  });
  after(async () => {
    await shared.browser?.close();
    shared.server?.close();
    removeProfile(shared.profile);
  });
  return shared;
}

// The game's page with the test clock at the time given, recording what it shows, in
// the language of ?lang= when given, with ?reader when asked; returns once the program
// waits for its first line.
export async function openGame(browser, url, { clock = '10:00:07', record = true, page = null, lang = null, reader = false } = {}) {
  page = page || await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.pageErrors = errors;
  const query = new URLSearchParams();
  if (clock) query.set('clock', clock);
  if (record) query.set('record', '');
  if (lang) query.set('lang', lang);
  if (reader) query.set('reader', '');
  await page.goto(`${url}?${query}`.replace(/=(&|$)/g, '$1'));
  await until(page, () => window.dukalo && window.dukalo.writes > 0);
  await idle(page);
  return page;
}

// Until the function is true in the page; polled by time, since a hidden tab draws no
// animation frames.
export function until(page, test, arg) {
  return page.waitForFunction(test, { polling: 20 }, arg);
}

// Every write parsed, and the program waiting for a line (or ended).
export function idle(page) {
  return page.evaluate(() => window.dukalo.idle());
}

export async function typeLine(page, text) {
  if (text.length > 0) {
    await page.keyboard.type(text);
  }
  await page.keyboard.press('Enter');
  await idle(page);
}

// The screen as a terminal holds it: 25 rows of text, and per cell the character with
// what shows of its attributes. Runs in the page.
function readTerminal(term) {
  const buffer = term.buffer.active;
  const rows = [];
  const cells = [];
  const cell = buffer.getNullCell();
  for (let y = 0; y < 25; ++y) {
    const line = buffer.getLine(buffer.viewportY + y);
    rows.push(line.translateToString(false));
    const rowCells = [];
    for (let x = 0; x < 80; ++x) {
      line.getCell(x, cell);
      rowCells.push({
        char: cell.getChars() || ' ',
        fg: cell.isFgDefault() ? -1 : cell.getFgColor(),
        bg: cell.isBgDefault() ? -1 : cell.getBgColor(),
        bold: cell.isBold() !== 0,
        inverse: cell.isInverse() !== 0,
        invisible: cell.isInvisible() !== 0,
        blink: cell.isBlink() !== 0,
      });
    }
    cells.push(rowCells);
  }
  return { rows, cells, cursor: [buffer.cursorY, buffer.cursorX] };
}

export function screen(page) {
  return page.evaluate(`(() => {
    const shown = (${readTerminal})(window.dukalo.term);
    shown.doubleWidth = window.dukalo.doubleWidth;
    return shown;
  })()`);
}

// What the terminal was given, as bytes: the program's output with the echo of the
// typed lines; or the error output.
export async function recorded(page, kind = 'output') {
  return Buffer.from(await page.evaluate((k) => window.dukalo.recorded(k), kind), 'base64');
}

export async function storedFile(page, name = 'd&v.rez') {
  const bytes = await page.evaluate((n) => window.dukalo.storedFile(n), name);
  return bytes === null ? null : Buffer.from(bytes);
}

export function probe(page, field) {
  return page.evaluate((f) => window.dukalo[f], field);
}

// The native game in a folder of its own with the same clock, given the same lines,
// each typed when it asks; its screen bytes with the echo, as a terminal gets them.
/** @returns {{ output: Buffer, errors: Buffer, status: number | null, folder: string }} */
export function runNative(lines, { clock = '10:00:07', folder = null, args = [] } = {}) {
  const cwd = folder || mkdtempSync(join(tmpdir(), 'dukalo-native-'));
  const result = spawnSync(BINARY, args, {
    cwd,
    input: lines.map((line) => line + '\n').join(''),
    env: { TERM: 'xterm', LANG: 'C.UTF-8', TZ: 'UTC0', DUKALO_40COL: '1', DUKALO_TEST_CLOCK: clock,
      LD_PRELOAD: CLOCK_HOOK, PATH: process.env.PATH },
    maxBuffer: 64 * 1024 * 1024,
  });
  return { output: result.stdout, errors: result.stderr, status: result.status, folder: cwd };
}

// ---- Playing: the board read from the screen, and a pick that looks ahead ----

// A cell of the highlighted line: reversed, or on a coloured background.
export function highlightedCell(cell) {
  return cell.inverse || (cell.bg !== -1 && cell.bg !== 0);
}

// The game screen's board: N x N values (null for an empty cell), and the highlighted line.
export function readBoard(shown) {
  const border = shown.rows.findIndex((row) => row.startsWith('═ ═ ═'));
  const header = shown.rows[border - 1];
  const points = [...header.matchAll(/:\s*(-?\d+)/g)].map((m) => Number(m[1]));
  const board = [];
  let highlighted = { column: 0, row: 0 };
  for (let y = border + 1; y < 25 && !shown.rows[y].startsWith('═ ═ ═'); y += 2) {
    const values = [];
    const text = shown.rows[y];
    for (let x = 0; x + 3 <= 40 && /\S/.test(text.slice(x, 40)); x += 4) {
      const cell = text.slice(x, x + 3).trim();
      values.push(cell === '' ? null : Number(cell));
      if (highlightedCell(shown.cells[y][x + 1])) {
        highlighted = { column: values.length, row: board.length + 1 };
      }
    }
    board.push(values);
  }
  const n = board.length;
  for (const values of board) {
    while (values.length < n) values.push(null);
  }
  return { board, n, points, highlighted };
}

// The value the player takes from the column: the best by a look-ahead over both
// sides' picks that counts the points won, the other side picking its best too.
export function choosePick(board, column, depth = 7) {
  const n = board.length;
  const cells = board.map((row) => row.slice());
  const search = (line, playerMoves, left) => {
    const options = [];
    for (let k = 0; k < n; ++k) {
      const value = playerMoves ? cells[k][line] : cells[line][k];
      if (value !== null) options.push([k, value]);
    }
    if (options.length === 0) {
      // The side to move finds its line empty: the game ends.
      return { score: 0, value: null };
    }
    if (left === 0) {
      return { score: 0, value: null };
    }
    let best = { score: -Infinity, value: null };
    for (const [k, value] of options) {
      if (playerMoves) cells[k][line] = null; else cells[line][k] = null;
      const reply = search(k, !playerMoves, left - 1);
      if (playerMoves) cells[k][line] = value; else cells[line][k] = value;
      const score = value - reply.score;
      if (score > best.score) best = { score, value };
    }
    return best;
  };
  return search(column - 1, true, depth).value;
}

// Plays the game on the page from the name prompt to the end of the program: each
// pick by choosePick, "n" to the replay question, Enter at the high scores (in
// Croatian or English). Returns
// the lines typed, the boards seen, and the last screen.
export async function playToEnd(page, { depth = 7 } = {}) {
  const lines = [];
  const type = async (line) => {
    lines.push(line);
    await typeLine(page, line);
  };
  for (let guard = 0; guard < 500; ++guard) {
    if (await probe(page, 'ended') !== null) {
      return { lines, last: await screen(page) };
    }
    const shown = await screen(page);
    const text = shown.rows.join('\n');
    if (text.includes('Jos jednom (d/n)') || text.includes('Again (y/n)')) {
      await type('n');
    } else if (text.includes('Pritisni ENTER') || text.includes('Press ENTER')) {
      await type('');
    } else {
      const { board, highlighted } = readBoard(shown);
      await type(String(choosePick(board, highlighted.column, depth)));
    }
  }
  throw new Error('the game did not end');
}

// The screen that a plain xterm.js terminal of 80 x 25 shows for the bytes: what the
// native build's output looks like in a browser.
export function referenceScreen(page, bytes) {
  return page.evaluate(`(async () => {
    const { Terminal } = await import(new URL('xterm.js', location.href).href);
    const host = document.createElement('div');
    host.style.cssText = 'position:absolute; left:-5000px; top:0';
    document.body.appendChild(host);
    const term = new Terminal({ cols: 80, rows: 25, scrollback: 0, convertEol: true });
    term.open(host);
    const binary = atob('${bytes.toString('base64')}');
    const data = new Uint8Array(binary.length);
    for (let k = 0; k < binary.length; ++k) data[k] = binary.charCodeAt(k);
    await new Promise((done) => term.write(data, done));
    const shown = (${readTerminal})(term);
    term.dispose();
    host.remove();
    return shown;
  })()`);
}

// The pixels of a PNG that a screenshot gives (8-bit RGB or RGBA, not interlaced): its
// width, height and a function giving the brightness (0-255) at a pixel.
export function readPng(png) {
  const width = png.readUInt32BE(16);
  const height = png.readUInt32BE(20);
  const channels = { 2: 3, 6: 4 }[png[25]];
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    if (png.toString('latin1', at + 4, at + 8) === 'IDAT') chunks.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const paeth = () => {
        const p = left + up - corner;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        return a <= b && a <= c ? left : b <= c ? up : corner;
      };
      const predicted = [0, left, up, (left + up) >> 1, filter === 4 ? paeth() : 0][filter];
      pixels[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  const brightness = (x, y) => {
    const k = y * stride + x * channels;
    return Math.max(pixels[k], pixels[k + 1], pixels[k + 2]);
  };
  return { width, height, brightness };
}
