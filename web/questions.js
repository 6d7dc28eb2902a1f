// What the page offers for each question a read asks (web/screens.js tells which): the
// input's label and the keys of the key row. language: the page's (web/language.js).
import { highlightedColumn } from './screens.js';

/** @typedef {import('./language.js').Language} Language */
/** @typedef {import('./screens.js').Asked} Asked */
/** @typedef {import('./screens.js').Screen} Screen */

/** @type {Record<Asked, { label: string, keys: string[] }>} */
export const QUESTIONS = {
  move: { label: 'Tvoj potez: upisi broj iz oznacenog stupca i Enter; i za izlaz', keys: [...'1234567890-', 'Backspace', 'Enter', 'Leave'] },
  name: { label: 'Upisi svoje ime i Enter', keys: ['Keyboard', 'Backspace', 'Enter'] },
  size: { label: 'Izaberi velicinu polja: a, b, c ili d; i za izlaz', keys: [...'abcd', 'Leave', 'Enter'] },
  replay: { label: 'Jos jednom? d ili n, i Enter', keys: ['another', 'n', 'Enter'] },
  pause: { label: 'Pritisni Enter', keys: ['Enter'] },
  line: { label: 'Upisi redak i Enter', keys: ['Keyboard', 'Backspace', 'Enter'] },
};

/**
 * The keys of the row for what is asked, the language's own for replaying (the key
 * row's Leave is the language's own too, web/controls.js).
 * @param {Asked} asked
 * @param {Language} language
 */
export function keysOf(asked, language) {
  const another = language.t('d', 'another game key');
  return (QUESTIONS[asked] || QUESTIONS.line).keys.map((key) => (key === 'another' ? another : key));
}

/**
 * The input's label: what is asked, at the move with the highlighted column's number.
 * @param {Asked} asked
 * @param {Screen} screen
 * @param {Language} language
 */
export function labelOf(asked, screen, language) {
  const label = language.t(QUESTIONS[asked].label);
  const column = asked === 'move' ? highlightedColumn(screen) : null;
  return column === null ? label : `${label} (${language.t('stupac')} ${column})`;
}
