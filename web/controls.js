// Playing by touch and keeping the keyboard's focus: a row of on-screen keys for what
// is asked, a tap on a number of the highlighted column to take it, and a click beside
// the screen that never leaves the typing going nowhere.
import { keysOf } from './questions.js';

const KEY_FACES = {
  Backspace: { face: '⌫', label: 'Brisi zadnji znak', send: '\x7f' },
  Enter: { face: 'Enter', label: 'Enter', send: '\r' },
  Keyboard: { face: '⌨', label: 'Tipkovnica', send: null },
  '-': { face: '−', label: 'minus', send: '-' },
  // What "i" does where the program takes it: the way out, once Enter confirms it. The
  // language's own key (q in English) stands in for the face, the label and the key sent.
  Leave: { face: 'i', label: 'Izlaz (i)', send: 'i' },
};

// A key's face, label and what it sends, in the language in use.
function faceOf(name, language) {
  const face = KEY_FACES[name];
  if (name !== 'Leave') return face;
  const key = language.t('i', 'leave key');
  return { face: key, label: language.t(face.label), send: key };
}

// keys: the element of the key row; screen: the terminal's frame; terminal: its
// cells; type(data): keys into the line input; running(): whether the program is on;
// language: the names of the keys.
export function createControls({ keys, screen, terminal, type, running, shown, language }) {
  let question = null;

  function press(name) {
    const face = faceOf(name, language);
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
      const face = faceOf(name, language);
      button.textContent = face ? face.face : name;
      button.setAttribute('aria-label', face ? language.t(face.label) : name);
      button.dataset.key = name;
      if (name === 'Enter' || name === 'Backspace' || name === 'Keyboard') {
        button.className = 'wide';
      } else if (name === 'Leave') {
        button.className = 'leave';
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
  // Each number's cell is its 3 columns with half the gap column on either side, and
  // its row with half the gap row above and below: a tap anywhere in it takes it.
  screen.addEventListener('click', (event) => {
    if (question !== 'move' || !running()) return;
    const point = terminal.pointAt(event.clientX, event.clientY);
    if (point === null) return;
    const rule = (y) => /^═ ═ ═/.test(terminal.rowText(y));
    let top = 0;
    while (top < 25 && !rule(top)) ++top;
    let bottom = top + 1;
    while (bottom < 25 && !rule(bottom)) ++bottom;
    if (bottom >= 25) return;
    // The numbers' rows are every other row from the one under the top rule.
    const k = Math.floor((point.y - (top + 1) + 0.5) / 2);
    const y = top + 1 + 2 * k;
    if (k < 0 || y >= bottom) return;
    const first = 4 * Math.floor((point.x + 0.5) / 4);
    if (first < 0 || first + 3 > 40) return;
    const number = terminal.rowText(y).slice(first, first + 3).trim();
    if (/^-?\d$/.test(number) && terminal.highlighted(first + 1, y)) {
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
