// The page around the game: it starts the program (dukalo.js/.wasm), hands its system
// calls to the terminal, the line input, the clock and the storage, and offers to
// start again when it ends. Nothing here knows the game's rules or screens.
import createDukalo from './dukalo.js';
import { makeClock } from './clock.js';
import { HALL_ADDRESS } from './config.js';
import { createControls } from './controls.js';
import { createHall } from './hall.js';
import { createLineInput } from './line-input.js';
import { keepOffline } from './offline.js';
import { createProbe } from './probe.js';
import { createLanguage } from './language.js';
import { labelOf } from './questions.js';
import { createReader } from './reader.js';
import { askedBy, askedOn, playerWonOn } from './screens.js';
import { GAMES_FILE, LINKED_FILE, createRecorded } from './recorded.js';
import { createStorage } from './storage.js';
import { createTerminal } from './terminal.js';

/** @typedef {import('./screens.js').Asked} Asked */

const parameters = new URLSearchParams(location.search);
// The page's element of the id: index.html has each.
/** @param {string} id */
const byId = (id) => /** @type {HTMLElement} */ (document.getElementById(id));
/** @param {string} id */
const linkById = (id) => /** @type {HTMLAnchorElement} */ (document.getElementById(id));
const screen = byId('screen');
const status = byId('status');
const restartButton = byId('restart');
const againButton = byId('again-deal');
const share = byId('share');
const notes = byId('notes');
// The reader's plain lines instead of the screens: the live region says them as written.
const readerLines = parameters.has('reader');
if (readerLines) {
  const mode = linkById('mode');
  mode.href = './';
  mode.textContent = 'Igra sa zaslonima';
}
const hallSend = byId('hall-send');
const hallOpen = byId('hall-open');
const hallView = byId('hall');
const touch = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
const DESKTOP_SMALLEST_FONT = 18;

const language = createLanguage({ asked: parameters.get('lang'), browserLanguages: navigator.languages });
// The page's own texts, in the language in use: the remark, the end, the elements.
/** @type {[string, Record<string, unknown>]} */
let noted = ['', {}];
// The end's message, its context and values.
/** @type {[string, string, Record<string, unknown>] | null} */
let endedWith = null;
function showTexts() {
  const { t } = language;
  document.documentElement.lang = language.code;
  for (const element of document.querySelectorAll('[data-text]')) {
    element.textContent = t(/** @type {string} */ (/** @type {HTMLElement} */ (element).dataset.text));
  }
  for (const element of document.querySelectorAll('[data-label]')) {
    const label = /** @type {string} */ (/** @type {HTMLElement} */ (element).dataset.label);
    element.setAttribute('aria-label', t(label));
  }
  const description = /** @type {HTMLMetaElement} */ (document.querySelector('meta[name="description"]'));
  description.content = t(/** @type {string} */ (description.dataset.text));
  notes.textContent = noted[0] ? t(noted[0], 'page', noted[1]) : '';
  if (endedWith) status.textContent = t(...endedWith);
  for (const button of document.querySelectorAll('#languages button')) {
    if (!(button instanceof HTMLElement)) continue;
    button.setAttribute('aria-pressed', String(button.dataset.language === language.code));
  }
}

// A lasting remark of the page under the screen.
/**
 * @param {string} text
 * @param {Record<string, unknown>} [values]
 */
function note(text, values = {}) {
  noted = [text, values];
  notes.textContent = text ? language.t(text, 'page', values) : '';
}

let clock = makeClock(parameters.get('clock'));
/** @type {number | null} */
let endStatus = null;
/** @type {Asked | null} */
let asked = null;

const storage = createStorage(note);
const recorded = createRecorded({ storage });
// The deal of the last recorded game, for "play this deal again".
/** @type {import('./recorded.js').RunRequest | null} */
let lastDeal = null;
// The hall of fame of the site's configuration, if it names one.
const hall = createHall(HALL_ADDRESS);
// The game that the player may send to the hall, once: the last one played here.
/** @type {string | null} */
let sendable = null;
let replaying = false;
// Whether the last game's end screen said the player won.
let lastWon = false;
const reader = createReader(byId('spoken'));
const terminal = createTerminal(screen, {
  stage: byId('stage'),
  bar: byId('bar'),
  main: /** @type {HTMLElement} */ (document.querySelector('main')),
  // A browser's zoom enlarges the game on a desktop: under this font the screen
  // scrolls rather than shrinking with the window's CSS px. A touch screen's window is
  // fitted whole.
  floor: touch ? 0 : DESKTOP_SMALLEST_FONT,
  onLayout(eighty) {
    // While a phone in portrait shows an 80-column screen, at its small font.
    const remark = byId('sideways');
    if (remark.hidden === eighty) remark.hidden = !eighty;
  },
});
const input = createLineInput({
  echo(text) {
    probe.echoed(text);
    terminal.term.write(text);
  },
  onReading() {
    // Once the screen is drawn: what it asks, for the input's label and the keys.
    terminal.term.write('', () => {
      if (!input.reading) return;
      asked = readerLines ? askedBy(reader.question, language) : askedOn(terminal, language);
      if (asked === 'replay') lastWon = playerWonOn(terminal, language);
      terminal.input?.setAttribute('aria-label', readerLines ? reader.question.trim() : labelOf(asked, terminal, language));
      controls.showKeys(asked);
      probe.settled();
    });
  },
});
const probe = createProbe({
  record: parameters.has('record'),
  terminal,
  reader,
  storedRead: storage.read,
  state: {
    reading: () => input.reading && asked !== null,
    ended: () => endStatus,
    testClock: () => clock.test,
    asked: () => asked,
  },
});
const running = () => endStatus === null;
const controls = createControls({
  keys: byId('keys'),
  screen,
  terminal,
  type: (data) => input.type(data),
  running,
  shown: touch || parameters.has('keys'),
  language,
});

// The switch: each language under its own name. The program takes the new one at its
// next screen; the page's texts and the question's label and keys change at once.
const switcher = byId('languages');
switcher.replaceChildren(...language.languages.map((code) => {
  const button = document.createElement('button');
  button.type = 'button';
  button.lang = code;
  button.dataset.language = code;
  button.textContent = language.nameOf(code);
  return button;
}));
// Like the key row's, its buttons leave the typing on the terminal.
switcher.addEventListener('pointerdown', (event) => event.preventDefault());
switcher.addEventListener('click', (event) => {
  const button = /** @type {Element} */ (event.target).closest('button');
  if (!button || !language.choose(/** @type {string} */ (button.dataset.language))) return;
  if (running() && !touch) terminal.focus();
  showTexts();
  if (asked !== null && input.reading) {
    terminal.input?.setAttribute('aria-label', labelOf(asked, terminal, language));
    controls.showKeys(asked);
  }
});
showTexts();
// While a replay waits for a key, what is typed is that key, not a line's.
/** @type {((key: number) => void) | null} */
let keyWanted = null;
terminal.onData((data) => {
  if (keyWanted) {
    keyWanted(data.charCodeAt(0) & 0xff);
  } else if (running()) {
    input.type(data);
  }
});

// message and values: the page's message of the end.
/**
 * @param {number} exitStatus
 * @param {string} message
 * @param {Record<string, unknown>} [values]
 */
function ended(exitStatus, message, values = {}) {
  if (endStatus !== null) {
    return;
  }
  endedWith = [message, 'page', values];
  endStatus = exitStatus;
  asked = null;
  keyWanted = null;
  input.clear();
  storage.releaseAll();
  status.textContent = language.t(message, 'page', values);
  document.body.classList.add('ended');
  controls.showKeys(null);
  restartButton.hidden = false;
  restartButton.focus();
  offerRecorded().finally(() => probe.settled());
}

// What the run was asked to do: a linked game, a deal, or nothing.
/** @type {import('./recorded.js').RunRequest | null} */
let runRequest = null;

// After a run: the game just replayed, or else the last recorded one, again on its deal,
// and links to it and to its deal.
async function offerRecorded() {
  const last = runRequest?.replay ? recorded.linkedGame(runRequest.replay) : await recorded.lastGame();
  if (last === null) return;
  lastDeal = { size: last.size, seed: last.seed };
  againButton.hidden = false;
  linkById('share-game').href = recorded.gameLink(last.text);
  linkById('share-deal').href = recorded.dealLink(last.size, last.seed);
  share.hidden = false;
  // A game played (not replayed) and won may go to the hall, if the player asks.
  if (hall.enabled && !replaying && lastWon && !last.left) {
    sendable = last.text;
    hallSend.hidden = false;
  }
}

hallSend.addEventListener('click', async () => {
  if (sendable === null) return;
  const text = sendable;
  sendable = null;
  hallSend.hidden = true;
  note('Saljem...');
  const { message, values } = await hall.send(text);
  note(message, values);
});

// The hall's tables outside the terminal; an entry replays in the terminal.
/** @param {import('./hall.js').HallTable} table */
function hallTable(table) {
  const element = document.createElement('table');
  const caption = element.createCaption();
  caption.textContent = `${table.size} x ${table.size}`;
  const head = element.createTHead().insertRow();
  for (const title of ['', 'Ime', 'Bodovi', 'Racunalo', 'Datum', '']) {
    const cell = document.createElement('th');
    cell.textContent = title ? language.t(title, 'page') : '';
    head.appendChild(cell);
  }
  const body = element.createTBody();
  for (const entry of table.entries) {
    const row = body.insertRow();
    for (const value of [`${entry.rank}.`, entry.name, entry.player, entry.computer, entry.date.slice(0, 10)]) {
      row.insertCell().textContent = String(value);
    }
    const watch = document.createElement('button');
    watch.type = 'button';
    watch.textContent = language.t('Pogledaj', 'page');
    watch.dataset.game = entry.game;
    watch.addEventListener('click', async () => {
      const text = await hall.game(entry.game);
      if (text === null) {
        note('Dvorana nije dala igru.');
        return;
      }
      hallView.hidden = true;
      clock = makeClock(parameters.get('clock'));
      start({ replay: text });
    });
    row.insertCell().appendChild(watch);
  }
  return element;
}

hallOpen.hidden = !hall.enabled;
hallOpen.addEventListener('click', async () => {
  const place = byId('hall-tables');
  place.replaceChildren();
  hallView.hidden = false;
  const tables = await hall.tables();
  if (tables === null) {
    place.textContent = language.t('Dvorana slavnih nije dostupna.', 'page');
    return;
  }
  for (const table of tables) {
    place.appendChild(hallTable(table));
  }
  hallView.dataset.shown = 'yes';
});
byId('hall-close').addEventListener('click', () => {
  hallView.hidden = true;
  delete hallView.dataset.shown;
});

// The program's arguments: every game recorded; a linked game replayed; a linked or
// chosen deal played.
/** @param {import('./recorded.js').RunRequest | null} request */
async function runArguments(request) {
  replaying = Boolean(request?.replay);
  if (request?.replay) {
    await recorded.storeLinked(request.replay);
    return ['--replay', LINKED_FILE];
  }
  await recorded.keepLast();
  if (request?.size) {
    return ['--deal', `${request.size}:${request.seed}`, '--record', GAMES_FILE];
  }
  return ['--record', GAMES_FILE];
}

/** @type {import('./dukalo.js').Host} */
const host = {
  // The language of the program's texts, read at each text it shows.
  language() {
    return language.code;
  },
  write(bytes) {
    const shown = probe.wrote(bytes);
    terminal.write(bytes, () => {
      if (readerLines) {
        reader.linesSaid(bytes);
      } else {
        reader.screenShown(terminal.visibleRows());
      }
      if (shown) shown();
    });
  },
  // The error output shares the screen, as it does on a console.
  writeError(bytes) {
    probe.wroteError(bytes);
    terminal.write(bytes, () => (readerLines ? reader.linesSaid(bytes) : reader.screenShown(terminal.visibleRows())));
  },
  read(capacity) {
    probe.waitBegins();
    probe.readBegins();
    asked = null;
    return input.read(capacity);
  },
  // A replay's wait for a key: the key's byte, or -1 once the time has passed.
  key(milliseconds) {
    probe.waitBegins();
    return new Promise((resolve) => {
      const answer = (/** @type {number} */ key) => {
        if (keyWanted === answer) keyWanted = null;
        resolve(key);
      };
      keyWanted = answer;
      clock.sleep(milliseconds).then(() => { if (keyWanted === answer) answer(-1); });
    });
  },
  timeOfDay: () => clock.timeOfDay(),
  sleep(milliseconds) {
    probe.waitBegins();
    return clock.sleep(milliseconds);
  },
  lock: storage.lock,
  unlock: storage.unlock,
  storedRead: storage.read,
  storedWrite: storage.write,
};

/** @type {WebAssembly.Module | null} */
let compiled = null;
async function compile() {
  const response = fetch(new URL('dukalo.wasm', import.meta.url));
  try {
    return await WebAssembly.compileStreaming(response);
  } catch {
    // A server that does not label .wasm as application/wasm.
    return WebAssembly.compile(await (await fetch(new URL('dukalo.wasm', import.meta.url))).arrayBuffer());
  }
}

/** @param {import('./recorded.js').RunRequest | null} request */
async function start(request = recorded.linked(location.hash)) {
  endStatus = null;
  asked = null;
  probe.started();
  document.body.classList.remove('ended');
  restartButton.hidden = true;
  againButton.hidden = true;
  share.hidden = true;
  hallSend.hidden = true;
  sendable = null;
  lastWon = false;
  status.textContent = '';
  endedWith = null;
  input.clear();
  terminal.reset();
  reader.reset();
  // A phone raises its keyboard only for a focus from a tap (the key row's keyboard key).
  if (!touch) terminal.focus();
  try {
    compiled = compiled || await compile();
  } catch (error) {
    ended(134, 'Program se nije mogao ucitati: {error}', { error });
    return;
  }
  const program = compiled;
  runRequest = request;
  const programArguments = await runArguments(request);
  createDukalo({
    arguments: programArguments,
    dukalo: host,
    noExitRuntime: false,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(program, imports).then((instance) => receive(instance, program));
      return {};
    },
    preRun: [(module) => {
      // A terminal that interprets escape sequences, UTF-8, and the double-width marks.
      module.ENV.TERM = 'xterm';
      // No locale: the page's own choice (host.language) is the program's language.
      module.ENV.LANG = undefined;
      module.ENV.DUKALO_40COL = '1';
      if (readerLines) module.ENV.DUKALO_READER = '1';
    }],
    onExit(exitStatus) {
      ended(exitStatus, exitStatus === 0 ? 'Kraj igre.' : 'Program je zavrsio s greskom (izlazni status {status}).',
        { status: exitStatus });
    },
    onAbort(what) {
      ended(134, 'Program se srusio: {error}', { error: what });
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  }).catch((error) => ended(134, 'Program se nije mogao pokrenuti: {error}', { error }));
}

restartButton.addEventListener('click', () => {
  clock = makeClock(parameters.get('clock'));
  start();
});
againButton.addEventListener('click', () => {
  clock = makeClock(parameters.get('clock'));
  start(lastDeal);
});
// A link of this page followed: the run it asks for, from the start.
window.addEventListener('hashchange', () => location.reload());

// Where the page cannot run (check.js said what is missing), the game does not start.
if (!window.dukaloCannotRun) {
  keepOffline();
  terminal.layout();
  // Said from the start where this browser keeps no files for the site.
  storage.check();
  terminal.fontLoaded().finally(() => {
    terminal.open(byId('terminal'));
    start();
  });
}
