// The PC's 80 x 25 text screen in an xterm.js terminal: its colours and font, the
// 40-column screens (rows the program marks double width), blinking text, the layout
// in the window, and the screen read back as text and cells.
import { COLUMNS, ROWS } from './screens.js';
import { Terminal } from './xterm.js';

/** @typedef {{ width: number, height: number }} Room */

const FONT = 'Dukalo437';
// The font's cells are 0.6 of its size wide and 1.17 high (as drawn, once the terminal
// is open, they are measured).
const CELL_WIDTH = 0.602;
const CELL_HEIGHT = 1.17;
// Where the width is short (a phone in portrait) the screen's border is thin (2 px).
const THIN = 640;
// The smallest font the fit goes to; the 80-column screens of a phone in portrait keep
// a legible font, condensed to show all their columns.
const SMALLEST_FONT = 6;
const LEGIBLE_FONT = 12;
const LARGEST_FONT = 72;
// How much larger the doubled font of a 40-column screen must be to be chosen.
const MUCH_LARGER = 1.25;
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

// screen: the element that frames the terminal; stage: the room it is laid out in,
// beside or above bar (the key row and the remarks), all in main. floor: the font
// (CSS px) under which the fit does not go, so that a browser's zoom enlarges the
// game (0 on a touch screen, whose windows are fitted whole). onLayout(eighty) is told
// after each layout whether an 80-column screen is shown on a thin window (a phone in
// portrait).
/** @typedef {ReturnType<typeof createTerminal>} PageTerminal */

/**
 * @param {HTMLElement} screen
 * @param {object} parts
 * @param {HTMLElement} parts.stage
 * @param {HTMLElement} parts.bar
 * @param {HTMLElement} parts.main
 * @param {number} [parts.floor]
 * @param {(eighty: boolean) => void} [parts.onLayout]
 */
export function createTerminal(screen, { stage, bar, main, floor = 0, onLayout = () => {} }) {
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

  // The window's room: the visual viewport while it is the whole window's scale (a
  // phone's keyboard up shortens it), else the layout viewport (a pinch zoom moves
  // over the page as laid out).
  function followViewport() {
    const view = window.visualViewport;
    if (view && Math.abs(view.scale - 1) < 0.01) {
      main.style.setProperty('--viewport-height', `${view.height}px`);
      main.style.setProperty('--viewport-top', `${view.offsetTop}px`);
    } else {
      main.style.removeProperty('--viewport-height');
      main.style.removeProperty('--viewport-top');
    }
  }

  // The cell's size at a font, as the terminal draws it once open (the engines'
  // line heights differ), else as the font's metrics say.
  /** @param {number} size */
  function cellSize(size) {
    // (Not in xterm.js's interface: its renderer's own measure.)
    /** @type {{ width: number, height: number } | null} */
    const cell = term.element ? /** @type {any} */ (term)._core._renderService.dimensions.css.cell : null;
    if (cell && cell.height > 0 && term.options.fontSize === size) {
      return { width: cell.width, height: cell.height };
    }
    return { width: size * CELL_WIDTH, height: Math.ceil(size * CELL_HEIGHT) };
  }

  // The game never takes a Tab: Tab and Shift-Tab move the focus on, as everywhere.
  term.attachCustomKeyEventHandler((event) => event.key !== 'Tab');

  // The 40-column screens: the program marks their rows double width (ESC # 6) after
  // each clear; xterm.js draws no double-width rows, so while the marks are in force
  // the left 40 columns are shown stretched twice as wide, or, where the width limits
  // the text, at a font twice as large. A clear or a reset ends them.
  let doubleWidth = false;
  let shownFont = 0;
  // The largest font at which columns x ROWS cells fit the room; at least floor.
  /**
   * @param {Room} room
   * @param {number} columns
   * @param {number} border
   */
  function fit(room, columns, border) {
    let size = Math.floor(Math.min((room.width - 2 * border) / (columns * CELL_WIDTH),
      (room.height - 2 * border) / (ROWS * CELL_HEIGHT)));
    size = Math.max(SMALLEST_FONT, Math.min(LARGEST_FONT, size));
    return Math.max(size, Math.min(LARGEST_FONT, floor));
  }
  function roomOf() {
    const style = getComputedStyle(stage);
    const beside = document.body.classList.contains('keys-beside');
    const width = main.clientWidth - (beside ? bar.offsetWidth : 0);
    const height = main.clientHeight - (beside ? 0 : bar.offsetHeight) - parseFloat(style.paddingTop);
    return { width, height };
  }
  // The font and the columns shown for the room: the 40-column screens keep the PC's
  // stretched look unless it does not fit the width, or the doubled font is much
  // larger (where the width limits the text: a phone or a tablet in portrait).
  /**
   * @param {Room} room
   * @param {number} border
   * @returns {{ size: number, forty: boolean, condensed: boolean }}
   */
  function choose(room, border) {
    if (!doubleWidth) {
      const size = fit(room, COLUMNS, border);
      if (floor > 0 || size >= LEGIBLE_FONT) return { size, forty: false, condensed: false };
      // A touch screen too narrow for 80 columns at a legible font: the font's height
      // kept, its width condensed to show all the columns.
      const byHeight = Math.floor((room.height - 2 * border) / (ROWS * CELL_HEIGHT));
      return { size: Math.max(size, Math.min(LEGIBLE_FONT, byHeight)), forty: false, condensed: true };
    }
    const stretched = fit(room, COLUMNS, border);
    const doubled = fit(room, COLUMNS / 2, border);
    const stretchedFits = stretched * CELL_WIDTH * COLUMNS <= room.width - 2 * border;
    return doubled >= MUCH_LARGER * stretched || !stretchedFits ? { size: doubled, forty: true, condensed: false }
      : { size: stretched, forty: false, condensed: false };
  }
  function layout() {
    place();
    // The remark said for the screen may change the bar's height: then once more.
    const barSize = [bar.offsetWidth, bar.offsetHeight];
    onLayout(!doubleWidth && document.body.classList.contains('thin'));
    if (bar.offsetWidth !== barSize[0] || bar.offsetHeight !== barSize[1]) place();
  }
  function place() {
    followViewport();
    const thin = window.innerWidth < THIN;
    document.body.classList.toggle('thin', thin);
    const border = thin ? 2 : 8;
    // With the key row: below the screen, or beside it where that gives the larger text.
    /** @type {{ size: number, forty: boolean, condensed: boolean, beside: boolean, room: Room, scale: number } | null} */
    let best = null;
    // (Beside only in a window wider than tall; compared by the text's scale before any
    // condensing.)
    const wide = window.innerWidth > window.innerHeight;
    const arrangements = document.body.classList.contains('with-keys') && wide ? [false, true] : [false];
    for (const beside of arrangements) {
      document.body.classList.toggle('keys-beside', beside);
      const room = roomOf();
      const chosen = choose(room, border);
      const scale = chosen.condensed ? fit(room, COLUMNS, border) : chosen.size;
      if (best === null || scale > best.scale) best = { ...chosen, beside, room, scale };
    }
    // (At least the arrangement below the screen was measured.)
    const { size, forty, condensed, room, beside } = /** @type {NonNullable<typeof best>} */ (best);
    document.body.classList.toggle('keys-beside', beside);
    if (size !== term.options.fontSize) {
      term.options.fontSize = size;
    }
    shownFont = size;
    const columns = forty ? COLUMNS / 2 : COLUMNS;
    screen.classList.toggle('double-width', doubleWidth && !forty);
    screen.classList.toggle('forty', forty);
    // The visible part of the terminal: 40 of its columns, or all 80 (condensed on a
    // phone in portrait), by the cells as drawn once the terminal is open.
    const cell = cellSize(size);
    const condense = condensed ? Math.min(1, (room.width - 2 * border) / (cell.width * COLUMNS)) : 1;
    screen.classList.toggle('condensed', condense < 1);
    screen.style.setProperty('--condense', String(condense));
    screen.style.setProperty('--cell-width', `${cell.width}px`);
    const width = cell.width * columns * condense;
    screen.style.setProperty('--screen-width', `${condense < 1 ? Math.floor(width) : Math.ceil(width)}px`);
    screen.style.setProperty('--screen-height', `${Math.ceil(cell.height * ROWS)}px`);
    screen.classList.add('placed');
  }
  /** @param {boolean} on */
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
  window.visualViewport?.addEventListener('resize', layout);
  // A remark appearing in the bar, or its keys shown, leave the screen less room.
  new ResizeObserver(() => layout()).observe(bar);

  // xterm.js keeps blink as an attribute but draws it still; the page draws blinking
  // text as italic, which the PC's renditions never use (parameter 5 gains a 3 beside
  // it, its reset 0 resets both), and hides and shows it as the VGA did while some
  // text on the screen has the blink attribute.
  let blinkScan = 0;  // 0 text, 1 after ESC, 2 in CSI parameters
  let blinkParameters = '';
  /**
   * @param {Uint8Array} bytes
   * @returns {Uint8Array}
   */
  function markBlink(bytes) {
    /** @type {Uint8Array[] | null} */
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
  // The buffer's line of the screen's row y: every row of the screen has one.
  /** @param {number} y */
  function lineOf(y) {
    const buffer = term.buffer.active;
    return /** @type {import('./xterm.js').IBufferLine} */ (buffer.getLine(buffer.viewportY + y));
  }
  function anyBlinking() {
    const buffer = term.buffer.active;
    const cell = buffer.getNullCell();
    for (let y = 0; y < ROWS; ++y) {
      const line = lineOf(y);
      for (let x = 0; x < COLUMNS; ++x) {
        if (line.getCell(x, cell)?.isBlink() && cell.getChars().trim() !== '') {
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
      blinkTimer = window.setInterval(() => screen.classList.toggle('blink-off'), BLINK_MILLISECONDS);
    }
  });

  // Writes the program's bytes; done() once they are on the screen's model.
  /**
   * @param {Uint8Array} bytes
   * @param {() => void} [done]
   */
  function write(bytes, done) {
    term.write(markBlink(bytes), () => {
      trackBlink();
      showCursor();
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
      const line = lineOf(y);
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
  /** @param {number} y */
  function rowText(y) {
    return lineOf(y).translateToString(false);
  }
  /**
   * @param {number} x
   * @param {number} y
   */
  function highlighted(x, y) {
    const cell = term.buffer.active.getNullCell();
    if (!lineOf(y).getCell(x, cell)) return false;
    return cell.isInverse() !== 0 || (!cell.isBgDefault() && cell.getBgColor() !== 0);
  }
  function cursor() {
    return [term.buffer.active.cursorY, term.buffer.active.cursorX];
  }

  // The point of the window in cells of the terminal, fractions kept, or null off it.
  /**
   * @param {number} clientX
   * @param {number} clientY
   * @returns {{ x: number, y: number } | null}
   */
  function pointAt(clientX, clientY) {
    const area = screen.querySelector('.xterm-screen');
    if (!area) return null;
    const box = area.getBoundingClientRect();
    const frame = screen.getBoundingClientRect();
    if (clientX < frame.left || clientX >= frame.right || clientY < frame.top || clientY >= frame.bottom) return null;
    return { x: (clientX - box.left) / (box.width / COLUMNS), y: (clientY - box.top) / (box.height / ROWS) };
  }

  function reset() {
    blinkScan = 0;
    setDoubleWidth(false);
    term.reset();
    trackBlink();
  }

  // The cells are measured when the terminal opens: with the font that draws them.
  /** @param {HTMLElement} element */
  function open(element) {
    layout();
    term.open(element);
    layout();
    // Shown once laid out by the cells as drawn: nothing moves when it appears.
    screen.classList.add('open');
  }

  // The cursor's cell kept in view where the stage scrolls (a large zoom): the prompt
  // the player answers is always in sight.
  function showCursor() {
    if (stage.scrollHeight <= stage.clientHeight && stage.scrollWidth <= stage.clientWidth) return;
    const area = screen.querySelector('.xterm-screen');
    if (!area) return;
    const box = area.getBoundingClientRect();
    const [y, x] = cursor();
    const cellWidth = box.width / COLUMNS;
    const cellHeight = box.height / ROWS;
    const view = stage.getBoundingClientRect();
    const top = box.top + y * cellHeight - view.top;
    const left = box.left + x * cellWidth - view.left;
    if (top < 0 || top + cellHeight > stage.clientHeight) {
      stage.scrollTop += top - (stage.clientHeight - cellHeight) / 2;
    }
    if (left < 0 || left + cellWidth > stage.clientWidth) {
      stage.scrollLeft += left - (stage.clientWidth - cellWidth) / 2;
    }
  }

  return {
    term,
    open,
    write,
    reset,
    layout,
    focus: () => term.focus(),
    onData: (/** @type {(data: string) => void} */ handler) => term.onData(handler),
    visibleRows,
    rowText,
    highlighted,
    cursor,
    pointAt,
    get doubleWidth() { return doubleWidth; },
    get fontSize() { return shownFont; },
    get condensed() { return screen.classList.contains('condensed'); },
    get blinking() { return blinkTimer !== 0; },
    get input() { return screen.querySelector('.xterm-helper-textarea'); },
    fontLoaded: () => document.fonts.load(`20px ${FONT}`),
  };
}
