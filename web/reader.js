// The screen for assistive technology: each screen the program draws is offered as its
// text rows in a live region, once per screen update; or, when the program tells its
// screens as the reader's lines (?reader), the lines of each update as it said them. Rows of rules say nothing and are
// left out; the board's rows (between its two rules, cells of 3 columns and a gap) keep
// their cells, an emptied one read as a dash, so that a column is the same place in
// every row.
const RULE = /^[\s\u2500-\u259f]*$/;
const BOARD_RULE = /^═ ═ ═/;
const EMPTY = '—';

export function speakable(rows) {
  const rules = rows.map((row, y) => (BOARD_RULE.test(row) ? y : -1)).filter((y) => y >= 0);
  const board = rules.length >= 2 ? [rules[0], rules[1]] : null;
  let cells = 0;
  if (board) {
    for (let y = board[0] + 1; y < board[1]; ++y) {
      cells = Math.max(cells, Math.ceil(rows[y].trimEnd().length / 4));
    }
  }
  const spoken = [];
  rows.forEach((row, y) => {
    if (RULE.test(row)) return;
    if (board && y > board[0] && y < board[1]) {
      const values = [];
      for (let k = 0; k < cells; ++k) values.push(row.slice(4 * k, 4 * k + 3).trim() || EMPTY);
      spoken.push(values.join(' '));
    } else {
      spoken.push(row.replace(/\s+/g, ' ').trim());
    }
  });
  return spoken;
}

const decoder = new TextDecoder();

export function createReader(region) {
  let last = '';
  let question = '';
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
  function linesSaid(bytes) {
    const text = decoder.decode(bytes);
    const lines = text.split('\r\n');
    question = lines.pop();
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
