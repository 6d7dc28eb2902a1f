// The PC's 80 x 25 text screen in an xterm.js terminal: its colours and font, the
// 40-column screens (rows the program marks double width), blinking text, the layout
// in the window, and the screen read back as text and cells.
import { Terminal } from './xterm.js';

export const COLUMNS = 80;
export const ROWS = 25;
const FONT = 'Dukalo437';
// The font's cells are 0.6 of its size wide and 1.17 high.
const CELL_WIDTH = 0.602;
const CELL_HEIGHT = 1.17;
// A phone in portrait: the 40-column screens take the width at twice the size, the
// 80-column ones stay legible and scroll sideways.
const NARROW = '(max-width: 639px)';
const SMALLEST_FONT = 12;
const LARGEST_FONT = 28;
const BLINK_MILLISECONDS = 229;

// The 16 colours of the PC's text modes.
const PC_THEME = {
  background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
  // Brown a little lighter than the VGA's #aa5500, so that small text of it on black
  // keeps a contrast of 4.5.
  black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa6400',
  blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
  brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
  brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
};

const encoder = new TextEncoder();

// screen: the element that frames the terminal. onLayout(narrowAndEighty) is told when
// an 80-column screen is shown on a narrow window.
export function createTerminal(screen, { onLayout = () => {} } = {}) {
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
  const narrow = window.matchMedia(NARROW);

  // The 40-column screens: the program marks their rows double width (ESC # 6) after
  // each clear; xterm.js draws no double-width rows, so while the marks are in force
  // the left 40 columns are shown stretched twice as wide, or on a narrow window at a
  // font twice as large. A clear or a reset ends them.
  let doubleWidth = false;
  function layout() {
    const forty = doubleWidth && narrow.matches;
    const columns = forty ? COLUMNS / 2 : COLUMNS;
    // A narrow window's screen has a border of 1 px, a wide one's 8 px and a margin.
    const byWidth = (window.innerWidth - (narrow.matches ? 4 : 32)) / (columns * CELL_WIDTH);
    const byHeight = (window.innerHeight - 150) / (ROWS * CELL_HEIGHT);
    const size = Math.max(SMALLEST_FONT, Math.min(LARGEST_FONT, Math.floor(Math.min(byWidth, byHeight))));
    if (size !== term.options.fontSize) {
      term.options.fontSize = size;
    }
    screen.classList.toggle('double-width', doubleWidth && !forty);
    screen.classList.toggle('forty', forty);
    // The visible part of the terminal: 40 of its columns, or all 80.
    // Set before the terminal opens: the screen's place in the window is known from the
    // first paint and nothing moves when the terminal is drawn.
    screen.style.setProperty('--cell-width', `${size * CELL_WIDTH}px`);
    screen.style.setProperty('--screen-width', `${Math.ceil(size * CELL_WIDTH * columns)}px`);
    screen.style.setProperty('--screen-height', `${Math.ceil(size * CELL_HEIGHT * ROWS)}px`);
    screen.classList.add('placed');
    onLayout(!doubleWidth && narrow.matches);
  }
  function setDoubleWidth(on) {
    if (on !== doubleWidth) {
      doubleWidth = on;
      layout();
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
  window.addEventListener('resize', layout);
  narrow.addEventListener('change', layout);

  // xterm.js keeps blink as an attribute but draws it still; the page draws blinking
  // text as italic, which the PC's renditions never use (parameter 5 gains a 3 beside
  // it, its reset 0 resets both), and hides and shows it as the VGA did while some
  // text on the screen has the blink attribute.
  let blinkScan = 0;  // 0 text, 1 after ESC, 2 in CSI parameters
  let blinkParameters = '';
  function markBlink(bytes) {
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

  let blinkTimer = 0;
  function anyBlinking() {
    const buffer = term.buffer.active;
    const cell = buffer.getNullCell();
    for (let y = 0; y < ROWS; ++y) {
      const line = buffer.getLine(buffer.viewportY + y);
      for (let x = 0; x < COLUMNS; ++x) {
        if (line.getCell(x, cell).isBlink() && cell.getChars().trim() !== '') {
          return true;
        }
      }
    }
    return false;
  }
  // The beat starts with the first frame that draws blinking text and stops with the
  // first that draws none.
  let blinkWanted = false;
  function trackBlink() {
    blinkWanted = anyBlinking();
    if (!blinkWanted && blinkTimer !== 0) {
      clearInterval(blinkTimer);
      blinkTimer = 0;
      screen.classList.remove('blink-off');
    }
  }
  term.onRender(() => {
    if (blinkWanted && blinkTimer === 0) {
      blinkTimer = setInterval(() => screen.classList.toggle('blink-off'), BLINK_MILLISECONDS);
    }
  });

  // Writes the program's bytes; done() once they are on the screen's model.
  function write(bytes, done) {
    term.write(markBlink(bytes), () => {
      trackBlink();
      if (done) done();
    });
  }

  // The visible columns' rows as drawn, concealed text as blanks: what a reader is told.
  function visibleRows() {
    const buffer = term.buffer.active;
    const cell = buffer.getNullCell();
    const width = doubleWidth ? COLUMNS / 2 : COLUMNS;
    const rows = [];
    for (let y = 0; y < ROWS; ++y) {
      const line = buffer.getLine(buffer.viewportY + y);
      let text = '';
      for (let x = 0; x < width; ++x) {
        line.getCell(x, cell);
        text += cell.isInvisible() ? ' ' : (cell.getChars() || ' ');
      }
      rows.push(text);
    }
    return rows;
  }

  // The text of a row as drawn, and whether the cell at x is highlighted (reversed or
  // on a coloured background).
  function rowText(y) {
    return term.buffer.active.getLine(term.buffer.active.viewportY + y).translateToString(false);
  }
  function highlighted(x, y) {
    const buffer = term.buffer.active;
    const cell = buffer.getLine(buffer.viewportY + y).getCell(x, buffer.getNullCell());
    return cell.isInverse() !== 0 || (!cell.isBgDefault() && cell.getBgColor() !== 0);
  }
  function cursor() {
    return [term.buffer.active.cursorY, term.buffer.active.cursorX];
  }

  // The cell under a point of the window, or null off the screen.
  function cellAt(clientX, clientY) {
    const area = screen.querySelector('.xterm-screen');
    if (!area) return null;
    const box = area.getBoundingClientRect();
    const x = Math.floor((clientX - box.left) / (box.width / COLUMNS));
    const y = Math.floor((clientY - box.top) / (box.height / ROWS));
    return x >= 0 && x < COLUMNS && y >= 0 && y < ROWS ? { x, y } : null;
  }

  function reset() {
    blinkScan = 0;
    setDoubleWidth(false);
    term.reset();
    trackBlink();
  }

  // The cells are measured when the terminal opens: with the font that draws them.
  function open(element) {
    layout();
    term.open(element);
  }

  return {
    term,
    open,
    write,
    reset,
    layout,
    focus: () => term.focus(),
    onData: (handler) => term.onData(handler),
    visibleRows,
    rowText,
    highlighted,
    cursor,
    cellAt,
    get doubleWidth() { return doubleWidth; },
    get blinking() { return blinkTimer !== 0; },
    get input() { return screen.querySelector('.xterm-helper-textarea'); },
    fontLoaded: () => document.fonts.load(`20px ${FONT}`),
  };
}
