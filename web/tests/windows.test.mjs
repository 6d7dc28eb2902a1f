// The page in the windows players have, from a small phone to a large monitor, in
// portrait and landscape, at a browser's zoom: a whole game in each, by taps on a touch
// screen (the board's numbers tapped at the edges of their cells) and by keys on a
// desktop (also in Firefox), with every screen checked to have nothing under the key row, the prompt in
// sight, and every cell in the window or reachable by scrolling the screen's stage.
// Each window's figures (text size, tap target, part of the screen in sight) are
// printed. With DUKALO_MEASURE set, the figures only (taps at the cells' middle, no
// assertions), for any build of the site.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as h from './harness.mjs';

const MEASURE_ONLY = Boolean(process.env.DUKALO_MEASURE);

// A zoom of z on a desktop window is that window's CSS px divided by z, at z device px each.
export const WINDOWS = [
  { name: '320x480', width: 320, height: 480, scale: 2, touch: true },
  { name: '360x560', width: 360, height: 560, scale: 3, touch: true },
  { name: '375x548', width: 375, height: 548, scale: 2, touch: true },
  { name: '390x844', width: 390, height: 844, scale: 3, touch: true },
  { name: '844x390', width: 844, height: 390, scale: 3, touch: true },
  { name: '820x1180', width: 820, height: 1180, scale: 2, touch: true },
  { name: '1280x800', width: 1280, height: 800, scale: 1, touch: false },
  { name: '1280x800 at 125 %', width: 1024, height: 640, scale: 1.25, touch: false },
  { name: '1280x800 at 200 %', width: 640, height: 400, scale: 2, touch: false },
  { name: '1280x800 at 400 %', width: 320, height: 200, scale: 4, touch: false },
  { name: '1920x1080', width: 1920, height: 1080, scale: 1, touch: false },
  { name: '2560x1440', width: 2560, height: 1440, scale: 1, touch: false },
];

// The screen's geometry as the page shows it now, in CSS px of the window: the
// terminal's visible cells, the room it is shown in (the stage, or the window), the
// key row's bar, the cursor's cell and the board's tap target.
function geometry() {
  const frame = document.getElementById('screen');
  const area = frame.querySelector('.xterm-screen').getBoundingClientRect();
  const outer = frame.getBoundingClientRect();
  const content = { left: outer.left + frame.clientLeft, top: outer.top + frame.clientTop };
  content.right = content.left + frame.clientWidth;
  content.bottom = content.top + frame.clientHeight;
  const stage = document.getElementById('stage');
  const view = { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
  const clip = stage ? stage.getBoundingClientRect() : view;
  const scroller = stage || document.scrollingElement;
  const rect = (r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom });
  const cell = { width: area.width / 80, height: area.height / 25 };
  const cursor = window.dukalo.term.buffer.active;
  const bar = document.getElementById('bar');
  const keys = [...document.querySelectorAll('#keys button')].map((b) => b.getBoundingClientRect())
    .map((r) => Math.min(r.width, r.height));
  return {
    content: rect(content),
    clip: rect(clip),
    view,
    bar: rect(bar.getBoundingClientRect()),
    scroll: { left: scroller.scrollLeft, top: scroller.scrollTop, width: scroller.scrollWidth, height: scroller.scrollHeight,
      clientWidth: stage ? stage.clientWidth : window.innerWidth, clientHeight: stage ? stage.clientHeight : window.innerHeight },
    cursor: { left: area.left + cursor.cursorX * cell.width, top: area.top + cursor.cursorY * cell.height,
      right: area.left + (cursor.cursorX + 1) * cell.width, bottom: area.top + (cursor.cursorY + 1) * cell.height },
    cell,
    font: window.dukalo.term.options.fontSize,
    condense: frame.classList.contains('condensed') ? Number(frame.style.getPropertyValue('--condense')) : 1,
    smallestKey: keys.length ? Math.min(...keys) : null,
  };
}

const intersect = (a, b) => ({ left: Math.max(a.left, b.left), top: Math.max(a.top, b.top),
  right: Math.min(a.right, b.right), bottom: Math.min(a.bottom, b.bottom) });
const area = (r) => Math.max(0, r.right - r.left) * Math.max(0, r.bottom - r.top);
const inside = (a, b) => a.left >= b.left - 0.5 && a.top >= b.top - 0.5 && a.right <= b.right + 0.5 && a.bottom <= b.bottom + 0.5;

// The part of the screen's cells in sight: in the room and the window, not under the bar.
function visiblePart(g) {
  const shown = intersect(intersect(g.content, g.clip), g.view);
  return (area(shown) - area(intersect(shown, g.bar))) / area(g.content);
}

function check(g, window, screenName) {
  const what = `${window.name}, ${screenName}`;
  assert.equal(area(intersect(g.clip, g.bar)), 0, `${what}: the room and the key row apart`);
  assert.ok(inside(g.clip, g.view), `${what}: the room in the window`);
  assert.ok(inside(g.bar, g.view), `${what}: the key row in the window`);
  // Every cell reachable: within what the room scrolls over.
  const origin = { left: g.clip.left - g.scroll.left, top: g.clip.top - g.scroll.top };
  assert.ok(g.content.left >= origin.left - 0.5 && g.content.top >= origin.top - 0.5 &&
    g.content.right <= origin.left + g.scroll.width + 0.5 && g.content.bottom <= origin.top + g.scroll.height + 0.5,
  `${what}: every cell can be scrolled to`);
  assert.ok(inside(g.cursor, intersect(g.clip, g.view)), `${what}: the prompt in sight`);
  if (window.touch) {
    // A touch window shows the whole screen, with no scrolling.
    assert.ok(inside(g.content, intersect(g.clip, g.view)), `${what}: the whole screen in sight ${JSON.stringify(g)}`);
    if (g.smallestKey !== null) assert.ok(g.smallestKey >= 24, `${what}: keys of ${g.smallestKey} px`);
  }
}

// The window point of a cell position of the terminal (fractions of cells).
function cellPoint(page, x, y) {
  return page.evaluate((cx, cy) => {
    const box = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
    return { x: box.left + cx * box.width / 80, y: box.top + cy * box.height / 25 };
  }, x, y);
}

async function tapKey(page, key) {
  const button = await page.$(`#keys button[data-key="${key}"]`);
  assert.ok(button, `the key ${key} is offered at ${await h.probe(page, 'asked')}`);
  await button.tap();
}

// A number's cell: its 3 columns and half a column on either side, its row and half a
// row above and below; the taps go near its corners in turn (or its middle).
const CORNERS = [[-0.4, -0.4], [3.4, 1.4], [3.4, -0.4], [-0.4, 1.4]];

function screenNameOf(asked, seen) {
  if (asked === 'move') return 'board';
  if (asked === 'replay') return 'game over';
  if (asked === 'pause') return seen.has('board') ? 'table' : 'title';
  if (asked === null) return 'exit';
  return asked;
}

// Plays a whole game in the window; returns each screen's figures.
async function playIn(browser, url, window) {
  const page = await browser.newPage();
  await page.setViewport({ width: window.width, height: window.height, deviceScaleFactor: window.scale,
    isMobile: window.touch, hasTouch: window.touch });
  await h.openGame(browser, url, { page });
  const figures = new Map();
  let picks = 0;
  for (let guard = 0; guard < 300; ++guard) {
    const ended = await h.probe(page, 'ended');
    const asked = ended === null ? await h.probe(page, 'asked') : null;
    const shown = await h.screen(page);
    const name = screenNameOf(asked, figures);
    const g = await page.evaluate(geometry);
    if (!MEASURE_ONLY) check(g, window, name);
    if (process.env.DUKALO_WINDOW_PICTURES && !figures.has(name)) {
      await page.screenshot({ path: `${process.env.DUKALO_WINDOW_PICTURES}/${window.name.replace(/ /g, '')}-${name.replace(/ /g, '-')}.png` });
    }
    const part = visiblePart(g);
    const before = figures.get(name);
    if (!before || part < before.part) {
      figures.set(name, { part, font: g.font, device: g.font * window.scale, condense: g.condense ?? 1,
        target: name === 'board' ? Math.min(4 * g.cell.width, 2 * g.cell.height) : null });
    }
    if (ended !== null) break;
    if (!window.touch) {
      if (asked === 'move') {
        const { board, highlighted } = h.readBoard(shown);
        await h.typeLine(page, String(h.choosePick(board, highlighted.column)));
      } else {
        await h.typeLine(page, { pause: '', size: 'a', name: 'Ana', replay: 'n' }[asked]);
      }
      continue;
    }
    if (asked === 'pause') {
      await tapKey(page, 'Enter');
    } else if (asked === 'size') {
      await tapKey(page, 'a');
      await tapKey(page, 'Enter');
    } else if (asked === 'name') {
      await tapKey(page, 'Keyboard');
      await page.keyboard.sendCharacter('Ana');
      await tapKey(page, 'Enter');
    } else if (asked === 'move') {
      const { board, highlighted } = h.readBoard(shown);
      const value = h.choosePick(board, highlighted.column);
      const row = board.findIndex((values) => values[highlighted.column - 1] === value);
      const border = shown.rows.findIndex((text) => text.startsWith('═ ═ ═'));
      const [dx, dy] = MEASURE_ONLY ? [1.5, 0.5] : CORNERS[picks % CORNERS.length];
      const first = (highlighted.column - 1) * 4;
      const y = border + 1 + 2 * row;
      const echoes = await h.probe(page, 'echoes');
      if (!MEASURE_ONLY) {
        // Just past the cell's right edge: the next column's cell, which is not taken.
        const beside = await cellPoint(page, first + 3.6, y + 0.5);
        await page.touchscreen.tap(beside.x, beside.y);
      }
      const point = await cellPoint(page, Math.max(0.1, first + dx), y + dy);
      await page.touchscreen.tap(point.x, point.y);
      await h.idle(page);
      if (!MEASURE_ONLY) {
        // The value and Enter echoed, and nothing for the tap beside.
        assert.equal(await h.probe(page, 'echoes') - echoes, String(value).length + 1,
          `${window.name}: the tap at ${dx},${dy} in the cell of ${value}, and none beside it`);
      }
      picks += 1;
    } else if (asked === 'replay') {
      await tapKey(page, 'n');
      await tapKey(page, 'Enter');
    } else {
      assert.fail(`${window.name}: asked ${asked}`);
    }
    await h.idle(page);
  }
  if (!MEASURE_ONLY) {
    assert.equal(await h.probe(page, 'ended'), 0, `${window.name}: the game ran to its exit screen`);
    assert.deepEqual(page.pageErrors, []);
  }
  await page.close();
  return figures;
}

const site = h.sharedBrowser();
// The desktop's windows also in the second engine (its driver emulates no touch).
const firefox = h.sharedBrowser('firefox');
const table = [];

const runs = [...WINDOWS.map((window) => ({ window, shared: site, engine: '' })),
  ...WINDOWS.filter((window) => !window.touch && !MEASURE_ONLY).map((window) => ({ window, shared: firefox, engine: ' (firefox)' }))];
for (const { window, shared, engine } of runs) {
  test(`a whole game in ${window.name}${window.touch ? ' by taps' : ' by keys'}${engine}: every screen in sight or in reach`, async () => {
    const figures = await playIn(shared.browser, shared.url, window);
    for (const [name, f] of figures) {
      table.push([window.name + engine, name, f.font, f.device, `${Math.round(100 * f.condense)} %`, `${Math.round(100 * f.part)} %`,
        f.target === null ? '' : f.target.toFixed(1)]);
    }
    if (!MEASURE_ONLY) {
      const board = figures.get('board');
      if (window.touch) assert.ok(board.target >= 24, `${window.name}: a number's tap target of ${board.target} px`);
      assert.ok(figures.has('table') && figures.has('game over') && figures.has('exit'));
    }
  });
}

// Taps the keys, then waits for the next question.
async function answer(page, keys) {
  for (const key of keys) await tapKey(page, key);
  await h.idle(page);
}

// A phone of 390 x 844 with touch.
async function phone() {
  const page = await site.browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  return page;
}

const leaving = [
  { what: 'at the move', opening: async (page) => {
    await answer(page, ['Enter']);
    await answer(page, ['a', 'Enter']);
    await tapKey(page, 'Keyboard');
    await page.keyboard.sendCharacter('Ana');
    await answer(page, ['Enter']);
  }, asked: 'move' },
  { what: 'at the menu', opening: (page) => answer(page, ['Enter']), asked: 'size' },
];
for (const { what, opening, asked } of leaving) {
  test(`the leave key ${what}: "i" and Enter end the game by taps`, async () => {
    const page = await phone();
    await h.openGame(site.browser, site.url, { page, clock: '10:00:00' });
    await opening(page);
    await h.idle(page);
    assert.equal(await h.probe(page, 'asked'), asked);
    const key = await page.$eval('#keys button[data-key="Leave"]', (b) => ({ label: b.getAttribute('aria-label'), text: b.textContent }));
    assert.deepEqual(key, { label: 'Izlaz (i)', text: 'i' });
    await tapKey(page, 'Leave');
    await tapKey(page, 'Enter');
    await h.idle(page);
    assert.equal(await h.probe(page, 'ended'), 0);
    assert.match((await h.screen(page)).rows.join('\n'), /Hvala na igri i dovidjenja !/);
    await page.close();
  });
}

test('the phone\'s keyboard up: the screen and the key row laid out in the visual viewport above it', async () => {
  const page = await phone();
  // The visual viewport as a phone gives it, shortened by its keyboard at will.
  await page.evaluateOnNewDocument(() => {
    let keyboard = 0;
    const view = new EventTarget();
    Object.defineProperties(view, {
      width: { get: () => window.innerWidth },
      height: { get: () => window.innerHeight - keyboard },
    });
    Object.assign(view, { offsetTop: 0, offsetLeft: 0, scale: 1 });
    Object.defineProperty(window, 'visualViewport', { value: view });
    window.raiseKeyboard = (height) => {
      keyboard = height;
      view.dispatchEvent(new Event('resize'));
    };
  });
  await h.openGame(site.browser, site.url, { page });
  await answer(page, ['Enter']);
  await answer(page, ['a', 'Enter']);
  await tapKey(page, 'Keyboard');
  const full = await page.evaluate(geometry);
  await page.evaluate(() => window.raiseKeyboard(336));
  const up = await page.evaluate(geometry);
  const above = { left: 0, top: 0, right: 390, bottom: 844 - 336 };
  assert.ok(inside(up.content, intersect(up.clip, above)), `the screen above the keyboard: ${JSON.stringify(up.content)}`);
  assert.ok(inside(up.bar, above), `the key row above the keyboard: ${JSON.stringify(up.bar)}`);
  assert.ok(inside(up.cursor, above));
  assert.ok(up.font < full.font && up.font >= 9, `the font from ${full.font} to ${up.font} px`);
  await page.evaluate(() => window.raiseKeyboard(0));
  assert.equal((await page.evaluate(geometry)).font, full.font);
  await page.close();
});

test('the figures of each window', () => {
  console.log('# window | screen | text (CSS px) | (device px) | its width kept | in sight | tap target (CSS px)');
  for (const row of table) console.log(`# ${row.join(' | ')}`);
});
