// The screen for assistive technology: each screen the program draws is offered as its
// text rows in a live region, once per screen update; or, when the program tells its
// screens as the reader's lines (?reader), the lines of each update as it said them.
// Rows of rules say nothing and are left out; the board's rows keep their cells
// (web/screens.js), an emptied one read as a dash, so that a column is the same place
// in every row.
import { boardOf, cellsAcross, cellsOf, isRule } from './screens.js';

const EMPTY = '—';

/**
 * The rows a reader is told of a screen's rows.
 * @param {string[]} rows
 */
export function speakable(rows) {
  const board = boardOf(rows);
  const cells = board ? cellsAcross(rows, board) : 0;
  /** @type {string[]} */
  const spoken = [];
  rows.forEach((row, y) => {
    if (isRule(row)) return;
    if (board && y > board.top && y < board.bottom) {
      spoken.push(cellsOf(row, cells).map((cell) => cell || EMPTY).join(' '));
    } else {
      spoken.push(row.replace(/\s+/g, ' ').trim());
    }
  });
  return spoken;
}

const decoder = new TextDecoder();

/** @typedef {ReturnType<typeof createReader>} Reader */

/** @param {HTMLElement} region the live region */
export function createReader(region) {
  let last = '';
  let question = '';
  /** @param {string[]} rows */
  function screenShown(rows) {
    const spoken = speakable(rows);
    const text = spoken.join('\n');
    if (text === last) {
      return;
    }
    last = text;
    region.replaceChildren(...spoken.map((row) => {
      const p = document.createElement('p');
      p.textContent = row;
      return p;
    }));
  }
  // The bytes of one write of the reader's lines: each line ended by CR LF, a question
  // last without one (marked, for the input's label).
  /** @param {Uint8Array} bytes */
  function linesSaid(bytes) {
    const text = decoder.decode(bytes);
    const lines = text.split('\r\n');
    question = lines.pop() ?? '';
    if (question !== '') lines.push(question);
    last = lines.join('\n');
    region.replaceChildren(...lines.map((line, k) => {
      const p = document.createElement('p');
      p.textContent = line;
      if (question !== '' && k === lines.length - 1) p.dataset.asks = '';
      return p;
    }));
  }
  function reset() {
    last = '';
    question = '';
    region.replaceChildren();
  }
  return { screenShown, linesSaid, reset, get text() { return last; }, get question() { return question; } };
}
