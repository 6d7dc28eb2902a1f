// The keyboard's line input as the PC gave it: keys echo where the cursor stands,
// Backspace takes one back, Enter ends the line, a line holds 127 characters, and keys
// typed while the program is busy wait for its next read.
const LINE_LIMIT = 127;
// As the PC's keyboard buffer, though larger.
const TYPE_AHEAD_LIMIT = 4096;

const encoder = new TextEncoder();

// echo(text) shows typed text on the terminal; onReading() is told when a read waits.
export function createLineInput({ echo, onReading = () => {} }) {
  const typed = [];  // keys not yet taken by a read
  let line = [];  // the characters of the line being typed, each with its echo width
  let pendingRead = null;  // { capacity, resolve } while the program waits for a line
  let leftOver = null;  // bytes of a taken line beyond what one read could hold

  function finishRead(bytes) {
    const request = pendingRead;
    pendingRead = null;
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
      takeKey(typed.shift());
    }
  }

  // Keys as a terminal sends them: cursor and function keys (escape sequences) are
  // ignored, as the line input did.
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
