// The game's screens as the page reads them back, the one module that knows them: the
// PC's 80 x 25 text screen, the board between its two rules (cells of 4 columns, a
// number's 3 and a gap, on every other row), what each read asks and how that shows
// (the prompts' texts from the catalogues, texts.js, in every language, since the screen
// shown may still be the last language's), and the end screen's headlines. The other
// modules ask here and keep no copy of a screen's fact.

/** @typedef {import('./language.js').Language} Language */
/**
 * A drawn screen as the terminal reads it back (web/terminal.js).
 * @typedef {object} Screen
 * @property {(y: number) => string} rowText the row's text as drawn
 * @property {(x: number, y: number) => boolean} highlighted whether the cell is highlighted
 * @property {() => number[]} cursor the cursor's row and column
 */
/**
 * What a read asks.
 * @typedef {'move' | 'name' | 'size' | 'replay' | 'pause' | 'line'} Asked
 */
/**
 * The board's place on a screen: the rows of its two rules.
 * @typedef {{ top: number, bottom: number }} Board
 */

export const COLUMNS = 80;
export const ROWS = 25;
// The board's screen is a 40-column one.
const BOARD_COLUMNS = 40;
// The board's rules: its border of ═ and gaps.
const BOARD_RULE = /^═ ═ ═/;
// Rows of rules and blanks only: the frames and the board's rules.
const RULE = /^[\s\u2500-\u259f]*$/;
// A cell of the board: the number's columns and the gap after them.
const CELL = 4;
const NUMBER = 3;
// The name is typed after its marker, the move after the prompt's ">".
const NAME_MARKER = '>>>';
const MOVE_PROMPT = /^\s*>/;

// The texts that ask, by their message ids (Croatian) in the catalogues: the screen's
// replay question (the reader's too), pause and size menu.
const ESC = '\x1b';
const REPLAY = 'Jos jednom (d/n) ?';
const SCREEN_PAUSE = `${ESC}[0m   Pritisni ENTER ...${ESC}[8m${ESC}[1A`;
const SCREEN_MENU = '  Izaberi velicinu polja:';
// The reader's questions (?reader), each a line of its own.
/** @type {[Asked, string[]][]} */
const READER_QUESTIONS = [
  ['replay', [REPLAY]],
  ['pause', ['Pritisni ENTER ...', 'Pritisni ENTER...']],
  ['size', ['Izaberi velicinu polja:']],
  ['name', ['Vase cijenjeno ime, molim:']],
  ['move', ['Tvoj broj?']],
];
// The end screen's headlines when the player won (the computer lost or was even).
const PLAYER_WON = ['IZGUBIO SAM !!!', 'TVOJA POBJEDA  !?!', 'POBJEDA JE TVOJA !!!'];

const sequences = new RegExp(`${ESC}(\\[[ -?]*[@-~]|#.|.)`, 'g');
// A text as the screen shows it: no escape sequences, no blanks around it.
/** @param {string} text */
const shown = (text) => text.replace(sequences, '').trim();
/** @param {string} text @param {string[]} forms */
const hasAny = (text, forms) => forms.some((form) => text.includes(form));

/**
 * The screen's rows as text.
 * @param {Screen} screen
 * @returns {string[]}
 */
function rowsOf(screen) {
  return Array.from({ length: ROWS }, (_, y) => screen.rowText(y));
}

/**
 * Whether a row has nothing to say: rules and blanks only.
 * @param {string} row
 */
export function isRule(row) {
  return RULE.test(row);
}

/**
 * The board's two rules on the screen's rows, or null where there is no board.
 * @param {string[]} rows
 * @returns {Board | null}
 */
export function boardOf(rows) {
  const top = rows.findIndex((row) => BOARD_RULE.test(row));
  if (top < 0) return null;
  const bottom = rows.findIndex((row, y) => y > top && BOARD_RULE.test(row));
  return bottom < 0 ? null : { top, bottom };
}

/**
 * How many cells the board's rows have: those of its widest row.
 * @param {string[]} rows
 * @param {Board} board
 */
export function cellsAcross(rows, board) {
  let cells = 0;
  for (let y = board.top + 1; y < board.bottom; ++y) {
    cells = Math.max(cells, Math.ceil(rows[y].trimEnd().length / CELL));
  }
  return cells;
}

/**
 * The texts of a board row's first count cells, '' for an emptied one.
 * @param {string} row
 * @param {number} count
 */
export function cellsOf(row, count) {
  return Array.from({ length: count }, (_, k) => row.slice(CELL * k, CELL * k + NUMBER).trim());
}

/**
 * The highlighted column's number (from 1) on the board, or null.
 * @param {Screen} screen
 */
export function highlightedColumn(screen) {
  const board = boardOf(rowsOf(screen));
  if (board === null) return null;
  for (let y = board.top + 1; y < board.bottom; ++y) {
    // A number's middle column shows its highlight.
    for (let k = 0; CELL * k + 1 < BOARD_COLUMNS; ++k) {
      if (screen.highlighted(CELL * k + 1, y)) return k + 1;
    }
  }
  return null;
}

/**
 * The number of the highlighted column at a point of the screen (in cells, fractions
 * kept), or null. Each number's cell is its 3 columns with half the gap column on
 * either side, and its row with half the gap row above and below: a tap anywhere in it
 * takes it.
 * @param {Screen} screen
 * @param {{ x: number, y: number }} point
 * @returns {string | null}
 */
export function numberAt(screen, point) {
  const rows = rowsOf(screen);
  const board = boardOf(rows);
  if (board === null) return null;
  // The numbers' rows are every other row from the one under the top rule.
  const k = Math.floor((point.y - (board.top + 1) + 0.5) / 2);
  const y = board.top + 1 + 2 * k;
  if (k < 0 || y >= board.bottom) return null;
  const first = CELL * Math.floor((point.x + 0.5) / CELL);
  if (first < 0 || first + NUMBER > BOARD_COLUMNS) return null;
  const number = rows[y].slice(first, first + NUMBER).trim();
  return /^-?\d$/.test(number) && screen.highlighted(first + 1, y) ? number : null;
}

/**
 * What the read that begins on this screen asks.
 * @param {Screen} screen
 * @param {Language} language
 * @returns {Asked}
 */
export function askedOn(screen, language) {
  const [y] = screen.cursor();
  const rows = rowsOf(screen);
  // The pause's text stands on the cursor's row or just below it.
  const near = `${rows[y]}\n${y + 1 < ROWS ? rows[y + 1] : ''}`;
  if (hasAny(near, language.everyForm(REPLAY).map(shown))) return 'replay';
  // "Pritisni ENTER", "Press ENTER": the pause's text without its dots.
  if (hasAny(near, language.everyForm(SCREEN_PAUSE).map((form) => shown(form).replace(/[ .]+$/, '')))) return 'pause';
  const text = rows.join('\n');
  if (hasAny(text, language.everyForm(SCREEN_MENU).map(shown))) return 'size';
  if (rows[y].includes(NAME_MARKER)) return 'name';
  if (boardOf(rows) !== null && MOVE_PROMPT.test(rows[y])) return 'move';
  return 'line';
}

/**
 * What the reader's question (its last line, ?reader) asks.
 * @param {string} question
 * @param {Language} language
 * @returns {Asked}
 */
export function askedBy(question, language) {
  for (const [asked, texts] of READER_QUESTIONS) {
    if (texts.some((text) => hasAny(question, language.everyForm(text)))) return asked;
  }
  return 'line';
}

/**
 * Whether the end screen, where the replay question is asked, says that the player won.
 * @param {Screen} screen
 * @param {Language} language
 */
export function playerWonOn(screen, language) {
  const text = rowsOf(screen).join('\n');
  return PLAYER_WON.some((headline) => hasAny(text, language.everyForm(headline)));
}
