// Playing by touch and keeping the keyboard's focus: a row of on-screen keys for what
// is asked, a tap on a number of the highlighted column to take it, and a click beside
// the screen that never leaves the typing going nowhere.
import { keysOf } from './questions.js';
import { numberAt } from './screens.js';

/** @typedef {import('./language.js').Language} Language */
/** @typedef {import('./screens.js').Asked} Asked */
/** @typedef {{ face: string, label: string, send: string | null }} KeyFace */

/** @type {Record<string, KeyFace>} */
const KEY_FACES = {
  Backspace: { face: '⌫', label: 'Brisi zadnji znak', send: '\x7f' },
  Enter: { face: 'Enter', label: 'Enter', send: '\r' },
  Keyboard: { face: '⌨', label: 'Tipkovnica', send: null },
  '-': { face: '−', label: 'minus', send: '-' },
  // What "i" does where the program takes it: the way out, once Enter confirms it. The
  // language's own key (q in English) stands in for the face, the label and the key sent.
  Leave: { face: 'i', label: 'Izlaz (i)', send: 'i' },
};

// A key's face, label and what it sends, in the language in use; undefined for a key
// that is its own face (a letter, a digit).
/**
 * @param {string} name
 * @param {Language} language
 * @returns {KeyFace | undefined}
 */
function faceOf(name, language) {
  const face = KEY_FACES[name];
  if (name !== 'Leave') return face;
  const key = language.t('i', 'leave key');
  return { face: key, label: language.t(face.label), send: key };
}

// keys: the element of the key row; screen: the terminal's frame; terminal: its
// cells; type(data): keys into the line input; running(): whether the program is on;
// language: the names of the keys; shown: whether the key row shows from the start.
/**
 * @param {object} parts
 * @param {HTMLElement} parts.keys
 * @param {HTMLElement} parts.screen
 * @param {import('./terminal.js').PageTerminal} parts.terminal
 * @param {(data: string) => void} parts.type
 * @param {() => boolean} parts.running
 * @param {boolean} parts.shown
 * @param {Language} parts.language
 */
export function createControls({ keys, screen, terminal, type, running, shown, language }) {
  /** @type {Asked | null} */
  let question = null;

  /** @param {string} name */
  function press(name) {
    const face = faceOf(name, language);
    if (face && face.send === null) {
      // From the tap: the phone raises its keyboard for this focus.
      terminal.focus();
      return;
    }
    type(face?.send ?? name);
  }

  /** @param {Asked | null} asked */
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
    const button = /** @type {Element} */ (event.target).closest('button');
    if (button && running()) {
      press(/** @type {string} */ (button.dataset.key));
    }
  });

  // A tap on the screen: at the move prompt, a number of the highlighted column is
  // typed with Enter; anything else does nothing to the game. A touch does not focus
  // the input (the keyboard would cover the board): the key row types.
  screen.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch') event.preventDefault();
  });
  // A number of the highlighted column anywhere in its cell (web/screens.js).
  screen.addEventListener('click', (event) => {
    if (question !== 'move' || !running()) return;
    const point = terminal.pointAt(event.clientX, event.clientY);
    if (point === null) return;
    const number = numberAt(terminal, point);
    if (number !== null) {
      question = null;
      type(`${number}\r`);
    }
  });

  // A click beside the screen leaves the focus on the terminal.
  document.addEventListener('mousedown', (event) => {
    if (!running() || /** @type {Element} */ (event.target).closest('button, a, #screen')) return;
    event.preventDefault();
    terminal.focus();
  });
  // Keys that reach the page while its input has no focus go to the line input, and the
  // focus comes back.
  document.addEventListener('keydown', (event) => {
    const target = /** @type {Element} */ (event.target);
    if (!running() || target === terminal.input || target.closest?.('button, a') ||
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
  /** @param {boolean} on */
  function setShown(on) {
    document.body.classList.toggle('with-keys', on);
  }
  setShown(shown);

  return { showKeys, setShown, get question() { return question; } };
}
