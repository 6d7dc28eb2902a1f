// What a read asks, told from the screen or from the reader's question, in every language
// of the catalogues: the site's own modules (web/screens.js with the built texts.js) under
// node, given the screens' rows and the questions as the program writes them.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import * as h from './harness.mjs';

/** @type {import('../screens.js')} */
const screens = await import(pathToFileURL(join(h.SITE, 'screens.js')).href);
/** @type {import('../language.js')} */
const { createLanguage } = await import(pathToFileURL(join(h.SITE, 'language.js')).href);
// The page in Croatian: the questions are known in every language all the same.
const language = createLanguage({ asked: 'hr' });

test('the reader\'s question tells what is asked, in Croatian and in English', () => {
  // Each question as the program ends its write with it: the text, a blank, no line end.
  const questions = [
    ['Pritisni ENTER ... ', 'pause'], ['Press ENTER ... ', 'pause'],
    ['Pritisni ENTER... ', 'pause'], ['Press ENTER... ', 'pause'],
    ['Izaberi velicinu polja: ', 'size'], ['Choose the size of the board: ', 'size'],
    ['Vase cijenjeno ime, molim: ', 'name'], ['Your esteemed name, please: ', 'name'],
    ['Tvoj broj? ', 'move'], ['Your number? ', 'move'],
    ['Jos jednom (d/n) ? ', 'replay'], ['Again (y/n) ? ', 'replay'],
    ['', 'line'], ['Upisi a, b, c, d, i ili ?.', 'line'],
  ];
  for (const [question, asked] of questions) {
    assert.equal(screens.askedBy(question, language), asked, question);
  }
});

// A screen of the given rows (the rest blank), the cursor at the row and column.
function screenOf(rows, cursor) {
  const text = Array.from({ length: screens.ROWS }, (_, y) => (rows[y] ?? '').padEnd(screens.COLUMNS));
  return { rowText: (y) => text[y], highlighted: () => false, cursor: () => cursor };
}

test('the screen where a read begins tells what is asked, in Croatian and in English', () => {
  const rule = '═ ═ ═ ═ ═ ═ ═ ═ ═ ═ ═ ═ ═ ═ ═ ═ ═ ═ ═ ═';
  const board = { 3: rule, 4: ' 5   -3   7', 6: ' 1    2  -9', 16: rule };
  const cases = [
    ['the title\'s pause', { 24: '   Pritisni ENTER ...' }, [23, 0], 'pause'],
    ['the title\'s pause', { 24: '   Press ENTER ...' }, [23, 0], 'pause'],
    ['the table\'s pause', { 23: ' Press ENTER...' }, [22, 0], 'pause'],
    ['the size menu', { 1: '  Izaberi velicinu polja:', 3: '  a)  6 x 6' }, [12, 5], 'size'],
    ['the size menu', { 1: '  Choose the size of the board:', 3: '  a)  6 x 6' }, [12, 5], 'size'],
    ['the name prompt', { 19: '  >>>' }, [19, 7], 'name'],
    ['the move', { ...board, 21: '  >' }, [21, 3], 'move'],
    ['the replay question', { 23: '                   Jos jednom (d/n) ?' }, [23, 38], 'replay'],
    ['the replay question', { 23: '                   Again (y/n) ?' }, [23, 33], 'replay'],
    ['a board without its prompt', board, [21, 3], 'line'],
  ];
  for (const [what, rows, cursor, asked] of cases) {
    assert.equal(screens.askedOn(screenOf(rows, cursor), language), asked, `${what}: ${JSON.stringify(rows)}`);
  }
});

test('the end screen says whether the player won, in either language', () => {
  /** @type {[string, boolean][]} */
  const won = [['IZGUBIO SAM !!!', true], ['I LOST !!!', true], ['POBJEDA JE MOJA !!!', false],
    ['THE WIN IS MINE !!!', false]];
  for (const [headline, playerWon] of won) {
    assert.equal(screens.playerWonOn(screenOf({ 21: headline }, [23, 0]), language), playerWon, headline);
  }
});
