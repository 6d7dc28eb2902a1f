// What the program asks, told from the screen where its read begins: the move, the
// player's name, the board's size, the replay question, or a pause for Enter. The page
// labels its input with it and offers the keys that answer it.
export const QUESTIONS = {
  move: { label: 'Tvoj potez: upisi broj iz oznacenog stupca i Enter; i za izlaz', keys: [...'1234567890-', 'Backspace', 'Enter', 'Leave'] },
  name: { label: 'Upisi svoje ime i Enter', keys: ['Keyboard', 'Backspace', 'Enter'] },
  size: { label: 'Izaberi velicinu polja: a, b, c ili d; i za izlaz', keys: [...'abcd', 'Leave', 'Enter'] },
  replay: { label: 'Jos jednom? d ili n, i Enter', keys: ['d', 'n', 'Enter'] },
  pause: { label: 'Pritisni Enter', keys: ['Enter'] },
  line: { label: 'Upisi redak i Enter', keys: ['Keyboard', 'Backspace', 'Enter'] },
};

// terminal: rowText(y) and cursor() of the screen.
export function askedOn(terminal) {
  const [y] = terminal.cursor();
  // The pause's text stands on the cursor's row or just below it.
  const near = `${terminal.rowText(y)}\n${y + 1 < 25 ? terminal.rowText(y + 1) : ''}`;
  if (/\(d\/n\)/.test(near)) return 'replay';
  if (/Pritisni ENTER/.test(near)) return 'pause';
  let screen = '';
  for (let row = 0; row < 25; ++row) screen += terminal.rowText(row) + '\n';
  if (/Izaberi velicinu polja/.test(screen)) return 'size';
  if (/>>>/.test(terminal.rowText(y))) return 'name';
  if (/═ ═ ═/.test(screen) && /^\s*>/.test(terminal.rowText(y))) return 'move';
  return 'line';
}

// The input's label: what is asked, at the move with the highlighted column's number.
export function labelOf(asked, terminal) {
  const { label } = QUESTIONS[asked];
  if (asked !== 'move') return label;
  let inBoard = false;
  for (let y = 0; y < 25; ++y) {
    const text = terminal.rowText(y);
    if (/^═ ═ ═/.test(text)) {
      if (inBoard) break;
      inBoard = true;
    } else if (inBoard) {
      for (let x = 1; x < 40; x += 4) {
        if (terminal.highlighted(x, y)) return `${label} (stupac ${(x - 1) / 4 + 1})`;
      }
    }
  }
  return label;
}
