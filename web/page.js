// The page around the game: it starts the program (dukalo.js/.wasm), hands its system
// calls to the terminal, the line input, the clock and the storage, and offers to
// start again when it ends. Nothing here knows the game's rules or screens.
import createDukalo from './dukalo.js';
import { makeClock } from './clock.js';
import { createControls } from './controls.js';
import { createLineInput } from './line-input.js';
import { keepOffline } from './offline.js';
import { createProbe } from './probe.js';
import { askedOn, labelOf } from './questions.js';
import { createReader } from './reader.js';
import { createStorage } from './storage.js';
import { createTerminal } from './terminal.js';

const parameters = new URLSearchParams(location.search);
const screen = document.getElementById('screen');
const status = document.getElementById('status');
const restartButton = document.getElementById('restart');
const notes = document.getElementById('notes');
const touch = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
const DESKTOP_SMALLEST_FONT = 18;

// A lasting remark of the page under the screen.
function note(text) {
  notes.textContent = text;
}

let clock = makeClock(parameters.get('clock'));
let endStatus = null;
let asked = null;

const storage = createStorage(note);
const reader = createReader(document.getElementById('spoken'));
const terminal = createTerminal(screen, {
  stage: document.getElementById('stage'),
  bar: document.getElementById('bar'),
  main: document.querySelector('main'),
  // A browser's zoom enlarges the game on a desktop: under this font the screen
  // scrolls rather than shrinking with the window's CSS px. A touch screen's window is
  // fitted whole.
  floor: touch ? 0 : DESKTOP_SMALLEST_FONT,
  onLayout(eighty) {
    // While a phone in portrait shows an 80-column screen, at its small font.
    const remark = document.getElementById('sideways');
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
      asked = askedOn(terminal);
      terminal.input?.setAttribute('aria-label', labelOf(asked, terminal));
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
  keys: document.getElementById('keys'),
  screen,
  terminal,
  type: (data) => input.type(data),
  running,
  shown: touch || parameters.has('keys'),
});
terminal.onData((data) => {
  if (running()) input.type(data);
});

function ended(exitStatus, message) {
  if (endStatus !== null) {
    return;
  }
  endStatus = exitStatus;
  asked = null;
  input.clear();
  storage.releaseAll();
  status.textContent = message;
  document.body.classList.add('ended');
  controls.showKeys(null);
  restartButton.hidden = false;
  restartButton.focus();
  probe.settled();
}

const host = {
  write(bytes) {
    const shown = probe.wrote(bytes);
    terminal.write(bytes, () => {
      reader.screenShown(terminal.visibleRows());
      if (shown) shown();
    });
  },
  // The error output shares the screen, as it does on a console.
  writeError(bytes) {
    probe.wroteError(bytes);
    terminal.write(bytes, () => reader.screenShown(terminal.visibleRows()));
  },
  read(capacity) {
    probe.waitBegins();
    probe.readBegins();
    asked = null;
    return input.read(capacity);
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

async function start() {
  endStatus = null;
  asked = null;
  probe.started();
  document.body.classList.remove('ended');
  restartButton.hidden = true;
  status.textContent = '';
  input.clear();
  terminal.reset();
  reader.reset();
  // A phone raises its keyboard only for a focus from a tap (the key row's keyboard key).
  if (!touch) terminal.focus();
  try {
    compiled = compiled || await compile();
  } catch (error) {
    ended(134, `Program se nije mogao ucitati: ${error}`);
    return;
  }
  createDukalo({
    dukalo: host,
    noExitRuntime: false,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
      return {};
    },
    preRun: [(module) => {
      // A terminal that interprets escape sequences, UTF-8, and the double-width marks.
      module.ENV.TERM = 'xterm';
      module.ENV.LANG = 'C.UTF-8';
      module.ENV.DUKALO_40COL = '1';
    }],
    onExit(exitStatus) {
      ended(exitStatus, exitStatus === 0 ? 'Kraj igre.' : `Program je zavrsio s greskom (izlazni status ${exitStatus}).`);
    },
    onAbort(what) {
      ended(134, `Program se srusio: ${what}`);
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  }).catch((error) => ended(134, `Program se nije mogao pokrenuti: ${error}`));
}

restartButton.addEventListener('click', () => {
  clock = makeClock(parameters.get('clock'));
  start();
});

// Where the page cannot run (check.js said what is missing), the game does not start.
if (!window.dukaloCannotRun) {
  keepOffline();
  terminal.layout();
  // Said from the start where this browser keeps no files for the site.
  storage.check();
  terminal.fontLoaded().finally(() => {
    terminal.open(document.getElementById('terminal'));
    start();
  });
}
