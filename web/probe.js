// What the tests see, as window.dukalo: counts, the program's bytes, the screen and a
// way to wait until the program waits. The page tells it what happens through the
// returned calls; it reads nothing of the other modules but what they hand it.
//
// With ?record the probe keeps what the terminal was given: the program's output and
// the echo of typed lines, in order, as a terminal would have shown them; the error
// output apart; and each write of the program with its time.
const encoder = new TextEncoder();

/**
 * Getters of the run.
 * @typedef {object} ProbeState
 * @property {() => boolean} reading
 * @property {() => number | null} ended the exit status, null while running
 * @property {() => boolean} testClock
 * @property {() => string | null} asked
 */
/**
 * The view as window.dukalo.
 * @param {object} parts
 * @param {import('./terminal.js').PageTerminal} parts.terminal
 * @param {ProbeState} parts.state
 * @param {(name: string) => Promise<Uint8Array | null | undefined>} parts.storedRead
 * @param {import('./reader.js').Reader} parts.reader
 * @param {(() => void)[]} parts.idleWaiters those waiting for the program to wait
 */
function createView({ terminal, state, storedRead, reader, idleWaiters }) {
  const probe = {
    term: terminal.term,
    writes: 0,
    reads: 0,
    echoes: 0,
    // Writes of the program between two of its waits (a read or a sleep): the most so far.
    writesSinceWait: 0,
    mostWritesPerUpdate: 0,
    /** @type {Uint8Array[]} */
    output: [],
    /** @type {Uint8Array[]} */
    errorOutput: [],
    // Each write of the program: when it came and its bytes.
    /** @type {{ at: number, bytes: Uint8Array }[]} */
    writeLog: [],
    // Since the navigation: the program's start, its first write, and that write drawn.
    startedAt: 0,
    firstWriteAt: 0,
    firstShownAt: 0,
    get reading() { return state.reading(); },
    get ended() { return state.ended(); },
    get doubleWidth() { return terminal.doubleWidth; },
    get blinking() { return terminal.blinking; },
    get testClock() { return state.testClock(); },
    get asked() { return state.asked(); },
    // The live region's text as a reader is offered it.
    get spoken() { return reader.text; },
    // Text through the terminal as the program's output goes, for the page's own tests.
    /**
     * @param {string} text
     * @returns {Promise<void>}
     */
    show(text) {
      return new Promise((done) => terminal.write(encoder.encode(text), done));
    },
    // What was recorded in output or errorOutput, as one base64 text.
    /** @param {'output' | 'errorOutput'} kind */
    recorded(kind) {
      let text = '';
      for (const part of probe[kind]) {
        for (let k = 0; k < part.length; k += 4096) {
          text += String.fromCharCode(...part.subarray(k, k + 4096));
        }
      }
      return btoa(text);
    },
    // The stored bytes of a file, as numbers; null when none are stored.
    /** @param {string} name */
    async storedFile(name) {
      const bytes = await storedRead(name);
      return bytes ? Array.from(bytes) : null;
    },
    // Resolves when every write has been parsed and the program waits for a line or has ended.
    idle() {
      return new Promise((resolve) => {
        const check = () => {
          if (state.reading() || state.ended() !== null) {
            terminal.term.write('', () => resolve(true));
          } else {
            idleWaiters.push(check);
          }
        };
        check();
      });
    },
  };
  return probe;
}
/** @typedef {ReturnType<typeof createView>} Probe */

/**
 * terminal: the page's terminal; state: getters of the run; storedRead(name): the
 * stored bytes of a file.
 * @param {object} parts
 * @param {boolean} parts.record
 * @param {import('./terminal.js').PageTerminal} parts.terminal
 * @param {ProbeState} parts.state
 * @param {(name: string) => Promise<Uint8Array | null | undefined>} parts.storedRead
 * @param {import('./reader.js').Reader} parts.reader
 */
export function createProbe({ record, terminal, state, storedRead, reader }) {
  /** @type {(() => void)[]} */
  const idleWaiters = [];
  const probe = createView({ terminal, state, storedRead, reader, idleWaiters });
  window.dukalo = probe;

  return {
    started() {
      probe.startedAt = performance.now();
      probe.firstWriteAt = 0;
      probe.firstShownAt = 0;
    },
    // A write of the program; shown() is to be called once it is drawn.
    /** @param {Uint8Array} bytes */
    wrote(bytes) {
      probe.writes += 1;
      probe.writesSinceWait += 1;
      probe.mostWritesPerUpdate = Math.max(probe.mostWritesPerUpdate, probe.writesSinceWait);
      if (record) {
        probe.output.push(bytes);
        probe.writeLog.push({ at: performance.now(), bytes });
      }
      if (probe.firstWriteAt !== 0) {
        return null;
      }
      probe.firstWriteAt = performance.now();
      return () => requestAnimationFrame(() => {
        probe.firstShownAt = performance.now();
      });
    },
    /** @param {Uint8Array} bytes */
    wroteError(bytes) {
      if (record) probe.errorOutput.push(bytes);
    },
    /** @param {string} text */
    echoed(text) {
      probe.echoes += 1;
      if (record) probe.output.push(encoder.encode(text));
    },
    waitBegins() {
      probe.writesSinceWait = 0;
    },
    readBegins() {
      probe.reads += 1;
    },
    // The program reads, or has ended: those waiting for that go on.
    settled() {
      idleWaiters.splice(0).forEach((check) => check());
    },
  };
}
