// Playing by touch and keeping the keyboard's focus: a row of on-screen keys for what
// is asked, a tap on a number of the highlighted column to take it, and a click beside
// the screen that never leaves the typing going nowhere.
import { keysOf } from './questions.js';

const KEY_FACES = {
  Backspace: { face: '⌫', label: 'Brisi zadnji znak', send: '\x7f' },
  Enter: { face: 'Enter', label: 'Enter', send: '\r' },
  Keyboard: { face: '⌨', label: 'Tipkovnica', send: null },
  '-': { face: '−', label: 'minus', send: '-' },
};

// keys: the element of the key row; screen: the terminal's frame; terminal: its
// cells; type(data): keys into the line input; running(): whether the program is on;
// language: the names of the keys.
export function createControls({ keys, screen, terminal, type, running, shown, language }) {
  let question = null;

  function press(name) {
    const face = KEY_FACES[name];
    if (face && face.send === null) {
      // From the tap: the phone raises its keyboard for this focus.
      terminal.focus();
      return;
    }
    type(face ? face.send : name);
  }

  function showKeys(asked) {
    question = asked;
    const buttons = (asked ? keysOf(asked, language) : []).map((name) => {
      const button = document.createElement('button');
      button.type = 'button';
      const face = KEY_FACES[name];
      button.textContent = face ? face.face : name;
      button.setAttribute('aria-label', face ? language.t(face.label) : name);
      button.dataset.key = name;
      if (name === 'Enter' || name === 'Backspace' || name === 'Keyboard') {
        button.className = 'wide';
      }
      return button;
    });
    keys.replaceChildren(...buttons);
  }

  // A key keeps the focus where it was: no keyboard rises or falls for it.
  keys.addEventListener('pointerdown', (event) => event.preventDefault());
  keys.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (button && running()) {
      press(button.dataset.key);
    }
  });

  // A tap on the screen: at the move prompt, a number of the highlighted column is
  // typed with Enter; anything else does nothing to the game. A touch does not focus
  // the input (the keyboard would cover the board): the key row types.
  screen.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch') event.preventDefault();
  });
  screen.addEventListener('click', (event) => {
    if (question !== 'move' || !running()) return;
    const cell = terminal.cellAt(event.clientX, event.clientY);
    if (cell === null) return;
    // The board's rows stand between its two rules; its cells are 3 columns and a gap.
    const rule = (y) => /^═ ═ ═/.test(terminal.rowText(y));
    let above = cell.y - 1;
    while (above >= 0 && !rule(above)) --above;
    let below = cell.y + 1;
    while (below < 25 && !rule(below)) ++below;
    if (rule(cell.y) || above < 0 || below >= 25) return;
    const first = cell.x - (cell.x % 4);
    const number = terminal.rowText(cell.y).slice(first, first + 3).trim();
    if (/^-?\d$/.test(number) && terminal.highlighted(first + 1, cell.y)) {
      question = null;
      type(`${number}\r`);
    }
  });

  // A click beside the screen leaves the focus on the terminal.
  document.addEventListener('mousedown', (event) => {
    if (!running() || event.target.closest('button, a, #screen')) return;
    event.preventDefault();
    terminal.focus();
  });
  // Keys that reach the page while its input has no focus go to the line input, and the
  // focus comes back.
  document.addEventListener('keydown', (event) => {
    if (!running() || event.target === terminal.input || event.target.closest?.('button, a') ||
        event.ctrlKey || event.altKey || event.metaKey) return;
    const send = event.key === 'Enter' ? '\r' : event.key === 'Backspace' ? '\x7f'
      : event.key.length === 1 ? event.key : null;
    if (send === null) return;
    event.preventDefault();
    type(send);
    terminal.focus();
  });

  // Touch screens show the key row from the first paint (style.css); elsewhere it
  // shows when asked for.
  function setShown(on) {
    document.body.classList.toggle('with-keys', on);
  }
  setShown(shown);

  return { showKeys, setShown, get question() { return question; } };
}
