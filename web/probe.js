// What the tests see, as window.dukalo: counts, the program's bytes, the screen and a
// way to wait until the program waits. The page tells it what happens through the
// returned calls; it reads nothing of the other modules but what they hand it.
//
// With ?record the probe keeps what the terminal was given: the program's output and
// the echo of typed lines, in order, as a terminal would have shown them; the error
// output apart; and each write of the program with its time.
const encoder = new TextEncoder();

// terminal: the page's terminal; state: getters of the run (reading, ended, testClock);
// storedRead(name): the stored bytes of a file.
export function createProbe({ record, terminal, state, storedRead, reader }) {
  const idleWaiters = [];
  const probe = {
    term: terminal.term,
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
    show(text) {
      return new Promise((done) => terminal.write(encoder.encode(text), done));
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
  window.dukalo = probe;

  return {
    started() {
      probe.startedAt = performance.now();
      probe.firstWriteAt = 0;
      probe.firstShownAt = 0;
    },
    // A write of the program; shown() is to be called once it is drawn.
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
    wroteError(bytes) {
      if (record) probe.errorOutput.push(bytes);
    },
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
