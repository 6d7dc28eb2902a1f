// The keyboard's line input as the PC gave it: keys echo where the cursor stands,
// Backspace takes one back, Enter ends the line, a line holds 127 characters, and keys
// typed while the program is busy wait for its next read.
const LINE_LIMIT = 127;
// As the PC's keyboard buffer, though larger.
const TYPE_AHEAD_LIMIT = 4096;

const encoder = new TextEncoder();

// echo(text) shows typed text on the terminal; onReading() is told when a read waits.
/**
 * @param {{ echo: (text: string) => void, onReading?: () => void }} parts
 */
export function createLineInput({ echo, onReading = () => {} }) {
  /** @type {string[]} */
  const typed = [];  // keys not yet taken by a read
  /** @type {{ text: string, width: number }[]} */
  let line = [];  // the characters of the line being typed, each with its echo width
  /** @type {{ capacity: number, resolve: (bytes: Uint8Array) => void } | null} */
  let pendingRead = null;  // while the program waits for a line
  /** @type {Uint8Array | null} */
  let leftOver = null;  // bytes of a taken line beyond what one read could hold

  // Only while a read waits.
  /** @param {Uint8Array} bytes */
  function finishRead(bytes) {
    const request = pendingRead;
    if (request === null) return;
    pendingRead = null;
    if (bytes.length > request.capacity) {
      leftOver = bytes.subarray(request.capacity);
      bytes = bytes.subarray(0, request.capacity);
    }
    request.resolve(bytes);
  }

  // One key (or one pasted character) for the line being typed.
  /** @param {string} key */
  function takeKey(key) {
    if (key === '\r' || key === '\n') {
      echo('\r\n');
      const text = line.map((c) => c.text).join('');
      line = [];
      finishRead(text.startsWith('\x1a') ? new Uint8Array(0) : encoder.encode(text + '\n'));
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
      // A C1 control (a pasted CSI, OSC) would drive the terminal: it shows as "?".
      echo(key >= '\x80' && key <= '\x9f' ? '?' : key);
    }
  }

  function serveKeys() {
    while (pendingRead !== null && typed.length > 0) {
      takeKey(/** @type {string} */ (typed.shift()));
    }
  }

  // Keys as a terminal sends them: cursor and function keys (escape sequences) are
  // ignored, as the line input did.
  /** @param {string} data */
  function type(data) {
    if (data.startsWith('\x1b')) {
      return;
    }
    for (const key of data) {
      if (typed.length < TYPE_AHEAD_LIMIT) {
        typed.push(key);
      }
    }
    serveKeys();
  }

  // The next line, or what is left of it, up to capacity bytes; empty at the end of input.
  /**
   * @param {number} capacity
   * @returns {Promise<Uint8Array>}
   */
  function read(capacity) {
    return new Promise((resolve) => {
      if (leftOver !== null) {
        const bytes = leftOver.subarray(0, capacity);
        leftOver = leftOver.length > capacity ? leftOver.subarray(capacity) : null;
        resolve(bytes);
        return;
      }
      pendingRead = { capacity, resolve };
      serveKeys();
      if (pendingRead !== null) {
        onReading();
      }
    });
  }

  // Everything typed is dropped; a waiting read is abandoned with the program.
  function clear() {
    typed.length = 0;
    line = [];
    leftOver = null;
    pendingRead = null;
  }

  return {
    type,
    read,
    clear,
    get reading() { return pendingRead !== null; },
    get lineLength() { return line.length; },
  };
}
