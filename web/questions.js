// What the program asks, told from the screen where its read begins: the move, the
// player's name, the board's size, the replay question, or a pause for Enter. The page
// labels its input with it and offers the keys that answer it. language: the page's
// (web/language.js); the screen's texts are looked for in every language.
const ESC = '\x1b';
const sequences = new RegExp(`${ESC}(\\[[ -?]*[@-~]|#.|.)`, 'g');
const shown = (text) => text.replace(sequences, '').trim();
// The PC's texts of the screens that ask.
const REPLAY = 'Jos jednom (d/n) ?';
const PAUSE = `${ESC}[0m   Pritisni ENTER ...${ESC}[8m${ESC}[1A`;
const MENU = '  Izaberi velicinu polja:';

export const QUESTIONS = {
  move: { label: 'Tvoj potez: upisi broj iz oznacenog stupca i Enter; i za izlaz', keys: [...'1234567890-', 'Backspace', 'Enter', 'Leave'] },
  name: { label: 'Upisi svoje ime i Enter', keys: ['Keyboard', 'Backspace', 'Enter'] },
  size: { label: 'Izaberi velicinu polja: a, b, c ili d; i za izlaz', keys: [...'abcd', 'Leave', 'Enter'] },
  replay: { label: 'Jos jednom? d ili n, i Enter', keys: ['another', 'n', 'Enter'] },
  pause: { label: 'Pritisni Enter', keys: ['Enter'] },
  line: { label: 'Upisi redak i Enter', keys: ['Keyboard', 'Backspace', 'Enter'] },
};

// The keys of the row for what is asked, the language's own for leaving and replaying.
export function keysOf(asked, language) {
  const named = { leave: language.t('i', 'leave key'), another: language.t('d', 'another game key') };
  return (QUESTIONS[asked] || QUESTIONS.line).keys.map((key) => named[key] || key);
}

// terminal: rowText(y) and cursor() of the screen.
export function askedOn(terminal, language) {
  const [y] = terminal.cursor();
  // The pause's text stands on the cursor's row or just below it.
  const near = `${terminal.rowText(y)}\n${y + 1 < 25 ? terminal.rowText(y + 1) : ''}`;
  const any = (text, forms) => forms.some((form) => text.includes(form));
  if (any(near, language.everyForm(REPLAY).map(shown))) return 'replay';
  // "Pritisni ENTER", "Press ENTER": the pause's text without its dots.
  if (any(near, language.everyForm(PAUSE).map((form) => shown(form).replace(/[ .]+$/, '')))) return 'pause';
  let screen = '';
  for (let row = 0; row < 25; ++row) screen += terminal.rowText(row) + '\n';
  if (any(screen, language.everyForm(MENU).map(shown))) return 'size';
  if (/>>>/.test(terminal.rowText(y))) return 'name';
  if (/═ ═ ═/.test(screen) && /^\s*>/.test(terminal.rowText(y))) return 'move';
  return 'line';
}

// The input's label: what is asked, at the move with the highlighted column's number.
export function labelOf(asked, terminal, language) {
  const label = language.t(QUESTIONS[asked].label);
  if (asked !== 'move') return label;
  let inBoard = false;
  for (let y = 0; y < 25; ++y) {
    const text = terminal.rowText(y);
    if (/^═ ═ ═/.test(text)) {
      if (inBoard) break;
      inBoard = true;
    } else if (inBoard) {
      for (let x = 1; x < 40; x += 4) {
        if (terminal.highlighted(x, y)) return `${label} (${language.t('stupac')} ${(x - 1) / 4 + 1})`;
      }
    }
  }
  return label;
}

// What the reader's question asks, from its words (Croatian or English).
export function askedBy(question) {
  if (/\(d\/n\)/.test(question)) return 'replay';
  if (/(Pritisni|Press) ENTER/.test(question)) return 'pause';
  if (/Izaberi velicinu polja|Choose the size/.test(question)) return 'size';
  if (/ime, molim|name, please/.test(question)) return 'name';
  if (/Tvoj broj\?|Your number\?/.test(question)) return 'move';
  return 'line';
}

// Whether the game-over screen, where the replay question is asked, says that the player
// won (the computer's headlines when it lost), in any language: only then does the page
// offer the game to a hall, which checks it anyway.
const PLAYER_WON = ['IZGUBIO SAM !!!', 'TVOJA POBJEDA  !?!', 'POBJEDA JE TVOJA !!!'];
export function playerWonOn(terminal, language) {
  let screen = '';
  for (let row = 0; row < 25; ++row) screen += terminal.rowText(row) + '\n';
  return PLAYER_WON.some((headline) => language.everyForm(headline).some((form) => screen.includes(form)));
}
