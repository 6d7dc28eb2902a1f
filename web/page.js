// The page around the game: an 80 x 25 terminal, the keyboard's line input, the
// clock, the score file's storage and its lock. The program (dukalo.js/.wasm) calls
// these through the host object below; nothing here knows the game's rules or screens.
import { Terminal } from './xterm.js';
import createDukalo from './dukalo.js';

const COLUMNS = 80;
const ROWS = 25;
// The PC's keyboard line input took 127 characters.
const LINE_LIMIT = 127;
// Keys typed while the program is not reading wait here, as in the PC's keyboard buffer.
const TYPE_AHEAD_LIMIT = 4096;
const LOCK_PREFIX = 'dukalo:';
const FONT = 'Dukalo437';

// The 16 colours of the PC's text modes.
const PC_THEME = {
  background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
  black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
  blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
  brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
  brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
};

const parameters = new URLSearchParams(location.search);
const encoder = new TextEncoder();

// ---- Clock ----

// Local time of day, or with ?clock=HH:MM:SS[.hh] a test clock that starts there
// and moves on exactly by each sleep of the program, so that every run deals alike.
function makeClock(start) {
  const match = start ? /^(\d{1,2}):(\d{2}):(\d{2})(?:\.(\d{1,2}))?$/.exec(start) : null;
  if (!match) {
    return {
      test: false,
      timeOfDay() {
        const d = new Date();
        return [d.getHours(), d.getMinutes(), d.getSeconds(), Math.floor(d.getMilliseconds() / 10)];
      },
      sleep(milliseconds) {
        return new Promise((resolve) => setTimeout(resolve, milliseconds));
      },
    };
  }
  const hundredths = match[4] ? Number(match[4].padEnd(2, '0')) : 0;
  let now = ((Number(match[1]) * 60 + Number(match[2])) * 60 + Number(match[3])) * 1000 + hundredths * 10;
  return {
    test: true,
    timeOfDay() {
      const day = Math.floor(now) % 86400000;
      return [Math.floor(day / 3600000), Math.floor(day / 60000) % 60, Math.floor(day / 1000) % 60,
        Math.floor(day / 10) % 100];
    },
    sleep(milliseconds) {
      now += milliseconds;
      return new Promise((resolve) => setTimeout(resolve, 0));
    },
  };
}

// ---- Storage of files: each whole under its name in the site's IndexedDB ----

const DATABASE = 'dukalo';
const FILES = 'files';
let database = null;

// The database, or null when this browser gives the site none.
function openDatabase() {
  if (database === null) {
    database = new Promise((resolve) => {
      let request;
      try {
        request = indexedDB.open(DATABASE, 1);
      } catch {
        resolve(null);
        return;
      }
      request.onupgradeneeded = () => request.result.createObjectStore(FILES);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
    }).then((opened) => {
      if (opened === null) {
        note('Ovaj preglednik ne cuva datoteke: rezultati ostaju samo do zatvaranja stranice.');
      }
      return opened;
    });
  }
  return database;
}

// The stored bytes of the name; null when none are stored, undefined without storage.
async function storedRead(name) {
  const opened = await openDatabase();
  if (opened === null) {
    return undefined;
  }
  return new Promise((resolve) => {
    const request = opened.transaction(FILES, 'readonly').objectStore(FILES).get(name);
    request.onsuccess = () => resolve(request.result instanceof Uint8Array ? request.result : null);
    request.onerror = () => resolve(null);
  });
}

// Replaces the stored bytes of the name in one transaction, on disk when it completes:
// a reload, a crash or another tab finds the old bytes or the new, never a mix.
// 0 when stored (or there is no storage), 1 when the storage is full, 2 when refused.
async function storedWrite(name, bytes) {
  const opened = await openDatabase();
  if (opened === null) {
    return 0;
  }
  return new Promise((resolve) => {
    let transaction;
    try {
      transaction = opened.transaction(FILES, 'readwrite', { durability: 'strict' });
      transaction.objectStore(FILES).put(bytes, name);
    } catch {
      resolve(2);
      return;
    }
    transaction.oncomplete = () => resolve(0);
    transaction.onabort = () => resolve(transaction.error && transaction.error.name === 'QuotaExceededError' ? 1 : 2);
  });
}

// ---- Locks: one exclusive Web Lock per file name, shared by every tab of the site ----

const heldLocks = new Map();

function lock(name) {
  if (!navigator.locks) {
    // No locks in this browser (or not a secure context): go on unlocked, as on a
    // file system without locks.
    return Promise.resolve(false);
  }
  return new Promise((granted) => {
    navigator.locks.request(LOCK_PREFIX + name, { mode: 'exclusive' },
      () => new Promise((release) => {
        heldLocks.set(name, release);
        granted(true);
      })).catch(() => granted(false));
  });
}

function unlock(name) {
  const release = heldLocks.get(name);
  if (release) {
    heldLocks.delete(name);
    release();
  }
}

function releaseAllLocks() {
  for (const name of [...heldLocks.keys()]) {
    unlock(name);
  }
}

// ---- The terminal ----

const screen = document.getElementById('screen');
const status = document.getElementById('status');
const restartButton = document.getElementById('restart');
const notes = document.getElementById('notes');

// A lasting remark of the page under the screen.
function note(text) {
  notes.textContent = text;
}

const term = new Terminal({
  cols: COLUMNS,
  rows: ROWS,
  scrollback: 0,
  fontFamily: `${FONT}, monospace`,
  fontSize: 20,
  lineHeight: 1,
  letterSpacing: 0,
  cursorStyle: 'underline',
  // A steady cursor: a blinking one would keep the tab busy while the player thinks.
  cursorBlink: false,
  // The PC showed bold as the bright colour of the same font.
  fontWeightBold: 'normal',
  drawBoldTextInBrightColors: true,
  // The terminal turns every line feed into CR LF, as a Linux terminal's output does.
  convertEol: true,
  theme: PC_THEME,
  allowProposedApi: false,
});

// The 40-column screens: the program marks their rows double width (ESC # 6) after
// each clear; xterm.js draws no double-width rows, so the whole screen is shown
// stretched twice as wide while the marks are in force. A clear or a reset ends them.
let doubleWidth = false;
function setDoubleWidth(on) {
  if (on !== doubleWidth) {
    doubleWidth = on;
    screen.classList.toggle('double-width', on);
  }
}
term.parser.registerEscHandler({ intermediates: '#', final: '6' }, () => {
  setDoubleWidth(true);
  return true;
});
term.parser.registerEscHandler({ intermediates: '#', final: '5' }, () => {
  setDoubleWidth(false);
  return true;
});
term.parser.registerEscHandler({ final: 'c' }, () => {
  setDoubleWidth(false);
  return false;
});
term.parser.registerCsiHandler({ final: 'J' }, (params) => {
  if (params[0] === 2) {
    setDoubleWidth(false);
  }
  return false;
});

// xterm.js keeps blink as an attribute but draws it still; the page draws blinking
// text as italic, which the PC's renditions never use, and a timer hides and shows
// it as the VGA did, only while some is on the screen. Parameter 5 gains a 3 beside
// it, its reset 0 resets both.
let blinkScan = 0;  // 0 text, 1 after ESC, 2 in CSI parameters
let blinkParameters = '';
function showBlink(bytes) {
  let out = null;
  let copied = 0;
  for (let k = 0; k < bytes.length; ++k) {
    const b = bytes[k];
    if (blinkScan === 0) {
      if (b === 27) blinkScan = 1;
    } else if (blinkScan === 1) {
      blinkScan = b === 0x5b ? 2 : 0;
      blinkParameters = '';
    } else if ((b >= 0x30 && b <= 0x39) || b === 0x3b) {
      blinkParameters += String.fromCharCode(b);
    } else {
      blinkScan = 0;
      if (b === 0x6d && blinkParameters.split(';').includes('5')) {
        out = out || [];
        out.push(bytes.subarray(copied, k), encoder.encode(';3'));
        copied = k;
      }
    }
  }
  if (out === null) {
    return bytes;
  }
  out.push(bytes.subarray(copied));
  const joined = new Uint8Array(out.reduce((n, part) => n + part.length, 0));
  let at = 0;
  for (const part of out) {
    joined.set(part, at);
    at += part.length;
  }
  return joined;
}

const BLINK_MILLISECONDS = 229;
let blinkTimer = 0;
function blink() {
  if (document.querySelector('#screen .xterm-italic') === null) {
    clearInterval(blinkTimer);
    blinkTimer = 0;
    screen.classList.remove('blink-off');
    return;
  }
  screen.classList.toggle('blink-off');
}
term.onRender(() => {
  if (blinkTimer === 0 && document.querySelector('#screen .xterm-italic') !== null) {
    blinkTimer = setInterval(blink, BLINK_MILLISECONDS);
  }
});

// ---- What the tests see: counts, the program's bytes, and a way to wait for quiet ----

// With ?record the page keeps what the terminal was given: the program's output and
// the echo of typed lines, in order, as a terminal would have shown them; the error
// output apart; and each write of the program with its time.
const record = parameters.has('record');
const probe = {
  term,
  writes: 0,
  reads: 0,
  echoes: 0,
  // Writes of the program between two of its waits (a read or a sleep): the most so far.
  writesSinceWait: 0,
  mostWritesPerUpdate: 0,
  output: [],
  errorOutput: [],
  // Each write of the program: when it came and its bytes.
  writeLog: [],
  reading: false,
  ended: null,
  // Since the navigation: the program's start, its first write, and that write drawn.
  startedAt: 0,
  firstWriteAt: 0,
  firstShownAt: 0,
  get doubleWidth() { return doubleWidth; },
  get blinking() { return blinkTimer !== 0; },
  get testClock() { return clock.test; },
  // Text through the terminal as the program's output goes, for the page's own tests.
  show(text) {
    return new Promise((done) => term.write(showBlink(encoder.encode(text)), done));
  },
  // What was recorded in output or errorOutput, as one base64 text.
  recorded(kind) {
    let text = '';
    for (const part of probe[kind]) {
      for (let k = 0; k < part.length; k += 4096) {
        text += String.fromCharCode.apply(null, part.subarray(k, k + 4096));
      }
    }
    return btoa(text);
  },
  // The stored bytes of a file, as numbers; null when none are stored.
  async storedFile(name) {
    const bytes = await storedRead(name);
    return bytes ? Array.from(bytes) : null;
  },
  // Resolves when every write has been parsed and the program waits for a line or has ended.
  idle() {
    return new Promise((resolve) => {
      const check = () => {
        if (probe.reading || probe.ended !== null) {
          term.write('', () => resolve(true));
        } else {
          idleWaiters.push(check);
        }
      };
      check();
    });
  },
};
const idleWaiters = [];
function wakeIdleWaiters() {
  const waiters = idleWaiters.splice(0);
  waiters.forEach((check) => check());
}
window.dukalo = probe;

function waitBegins() {
  probe.writesSinceWait = 0;
}

function writeProgram(bytes) {
  probe.writes += 1;
  probe.writesSinceWait += 1;
  probe.mostWritesPerUpdate = Math.max(probe.mostWritesPerUpdate, probe.writesSinceWait);
  if (record) {
    probe.output.push(bytes);
    probe.writeLog.push({ at: performance.now(), bytes });
  }
  if (probe.firstWriteAt !== 0) {
    term.write(showBlink(bytes));
    return;
  }
  probe.firstWriteAt = performance.now();
  term.write(showBlink(bytes), () => requestAnimationFrame(() => {
    probe.firstShownAt = performance.now();
  }));
}

// ---- Line input as the PC keyboard gave it ----

const typed = [];  // keys not yet taken by a read
let line = [];  // the characters of the line being typed, each with its echo width
let pendingRead = null;  // { capacity, resolve } while the program waits for a line
let leftOver = null;  // bytes of a taken line beyond what one read could hold

function echo(text) {
  probe.echoes += 1;
  if (record) {
    probe.output.push(encoder.encode(text));
  }
  term.write(text);
}

function finishRead(bytes) {
  const request = pendingRead;
  pendingRead = null;
  probe.reading = false;
  if (bytes.length > request.capacity) {
    leftOver = bytes.subarray(request.capacity);
    bytes = bytes.subarray(0, request.capacity);
  }
  request.resolve(bytes);
}

// One key (or one pasted character) for the line being typed.
function takeKey(key) {
  if (key === '\r' || key === '\n') {
    echo('\r\n');
    const text = line.map((c) => c.text).join('');
    line = [];
    if (text.startsWith('\x1a')) {
      finishRead(new Uint8Array(0));
    } else {
      finishRead(encoder.encode(text + '\n'));
    }
  } else if (key === '\x7f' || key === '\b') {
    const last = line.pop();
    if (last) {
      echo('\b \b'.repeat(last.width));
    }
  } else if (key === '\x04') {
    if (line.length === 0) {
      finishRead(new Uint8Array(0));
    }
  } else if (key === '\x1a') {
    if (line.length < LINE_LIMIT) {
      line.push({ text: key, width: 2 });
      echo('^Z');
    }
  } else if (key >= ' ' && line.length < LINE_LIMIT) {
    line.push({ text: key, width: 1 });
    echo(key);
  }
}

function serveKeys() {
  while (pendingRead !== null && typed.length > 0) {
    takeKey(typed.shift());
  }
}

term.onData((data) => {
  if (probe.ended !== null) {
    return;
  }
  // Cursor and function keys arrive as escape sequences: the line input ignores them.
  if (data.startsWith('\x1b')) {
    return;
  }
  for (const key of data) {
    if (typed.length < TYPE_AHEAD_LIMIT) {
      typed.push(key);
    }
  }
  serveKeys();
});

function read(capacity) {
  waitBegins();
  probe.reads += 1;
  return new Promise((resolve) => {
    if (leftOver !== null) {
      const bytes = leftOver.subarray(0, capacity);
      leftOver = leftOver.length > capacity ? leftOver.subarray(capacity) : null;
      resolve(bytes);
      return;
    }
    pendingRead = { capacity, resolve };
    probe.reading = true;
    serveKeys();
    if (pendingRead !== null) {
      wakeIdleWaiters();
    }
  });
}

// ---- The program's run: start, end, start again ----

let clock = makeClock(parameters.get('clock'));
let compiled = null;

function ended(exitStatus, message) {
  if (probe.ended !== null) {
    return;
  }
  probe.ended = exitStatus;
  probe.reading = false;
  pendingRead = null;
  releaseAllLocks();
  status.textContent = message;
  document.body.classList.add('ended');
  restartButton.hidden = false;
  restartButton.focus();
  wakeIdleWaiters();
}

const host = {
  write: writeProgram,
  // The error output shares the screen, as it does on a console.
  writeError(bytes) {
    if (record) {
      probe.errorOutput.push(bytes);
    }
    term.write(bytes);
  },
  read,
  timeOfDay: () => clock.timeOfDay(),
  sleep(milliseconds) {
    waitBegins();
    return clock.sleep(milliseconds);
  },
  lock,
  unlock,
  storedRead,
  storedWrite,
};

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
  probe.ended = null;
  probe.startedAt = performance.now();
  probe.firstWriteAt = 0;
  probe.firstShownAt = 0;
  document.body.classList.remove('ended');
  restartButton.hidden = true;
  status.textContent = '';
  typed.length = 0;
  line = [];
  leftOver = null;
  blinkScan = 0;
  setDoubleWidth(false);
  term.reset();
  term.focus();
  compiled = compiled || await compile();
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

// The largest whole font size at which 80 x 25 cells fit the window (the font's cells
// are 0.6 of its size wide and 1.17 high).
function fittingFontSize() {
  const byWidth = (window.innerWidth - 48) / (COLUMNS * 0.602);
  const byHeight = (window.innerHeight - 96) / (ROWS * 1.17);
  return Math.max(8, Math.min(28, Math.floor(Math.min(byWidth, byHeight))));
}
window.addEventListener('resize', () => {
  const size = fittingFontSize();
  if (size !== term.options.fontSize) {
    term.options.fontSize = size;
  }
});

// The cells are measured when the terminal opens: with the font that draws them.
document.fonts.load(`20px ${FONT}`).finally(() => {
  term.options.fontSize = fittingFontSize();
  term.open(document.getElementById('terminal'));
  start();
});
