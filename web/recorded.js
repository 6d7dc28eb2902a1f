// The page's recorded games: every game the program records goes to the stored file
// igre.txt (its last hundred kept), and a game or a deal travels as a link whose fragment
// holds it, so that no server sees it. The text format is the program's
// (doc/recorded-games.md); only the program reads and checks it.
export const GAMES_FILE = 'igre.txt';
export const LINKED_FILE = 'igra-iz-veze.txt';
export const KEPT_GAMES = 100;
const HEADER = 'dukalo recorded games 1';
// A game's text is at most this long (the format's limit).
const GAME_LIMIT = 16384;

// The games of a file's text, each with its lines as written.
/**
 * @param {string} text
 * @returns {string[][]}
 */
function gamesOf(text) {
  /** @type {string[][]} */
  const games = [];
  for (const line of text.split('\n')) {
    if (line.startsWith('game ')) {
      games.push([]);
    }
    if (games.length > 0 && line.trim() !== '') {
      games[games.length - 1].push(line.replace(/\r$/, ''));
    }
  }
  return games;
}

/** @param {string} text */
function base64url(text) {
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** @param {string} value */
function fromBase64url(value) {
  return atob(value.replace(/-/g, '+').replace(/_/g, '/'));
}

/** @typedef {{ text: string, size: number, seed: number, left: boolean }} Game */
/**
 * What a run is asked to do: replay a game's text, or play a deal.
 * @typedef {{ replay?: string, size?: number, seed?: number }} RunRequest
 */

/** @param {{ storage: import('./storage.js').Storage }} parts */
export function createRecorded({ storage }) {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder('latin1');

  /** @param {string} name */
  async function storedText(name) {
    const bytes = await storage.read(name);
    return bytes ? decoder.decode(bytes) : '';
  }

  // The stored games cut to the last hundred, under the file's lock (a tab that records
  // meanwhile waits for it).
  async function keepLast() {
    const locked = await storage.lock(GAMES_FILE);
    try {
      const games = gamesOf(await storedText(GAMES_FILE));
      if (games.length > KEPT_GAMES) {
        const kept = games.slice(games.length - KEPT_GAMES).map((lines) => lines.join('\r\n') + '\r\n');
        await storage.write(GAMES_FILE, encoder.encode(`${HEADER}\r\n${kept.join('')}`));
      }
    } finally {
      if (locked) storage.unlock(GAMES_FILE);
    }
  }

  // A game's text, its deal, and whether the player left it before its end.
  /**
   * @param {string[]} lines
   * @returns {Game}
   */
  function gameOf(lines) {
    const value = (/** @type {string} */ key) => Number((lines.find((line) => line.startsWith(`${key} `)) || '').slice(key.length + 1));
    return { text: lines.join('\n') + '\n', size: value('size'), seed: value('seed'), left: lines.includes('left') };
  }

  // The last recorded game, or null.
  async function lastGame() {
    const games = gamesOf(await storedText(GAMES_FILE));
    return games.length === 0 ? null : gameOf(games[games.length - 1]);
  }

  // The first game of a linked text, or null.
  /** @param {string} text */
  function linkedGame(text) {
    const games = gamesOf(text);
    return games.length === 0 ? null : gameOf(games[0]);
  }

  // What the address's fragment asks: a game to replay, a deal to play, or nothing.
  /**
   * @param {string} hash
   * @returns {RunRequest | null}
   */
  function linked(hash) {
    const game = /^#igra=([A-Za-z0-9_-]+)$/.exec(hash);
    if (game) {
      try {
        const text = fromBase64url(game[1]);
        if (text.length <= GAME_LIMIT && text.startsWith('game ')) return { replay: text };
      } catch {
        // Not base64: the fragment is ignored.
      }
      return null;
    }
    const deal = /^#raspored=([6-9]):([0-9]|[1-5][0-9])$/.exec(hash);
    return deal ? { size: Number(deal[1]), seed: Number(deal[2]) } : null;
  }

  /** @param {string} text */
  function gameLink(text) {
    return `${location.origin}${location.pathname}${location.search}#igra=${base64url(text)}`;
  }

  /**
   * @param {number} size
   * @param {number} seed
   */
  function dealLink(size, seed) {
    return `${location.origin}${location.pathname}${location.search}#raspored=${size}:${seed}`;
  }

  // The linked game as a file of recorded games, stored under its own name for the
  // program to read.
  /** @param {string} text */
  async function storeLinked(text) {
    await storage.write(LINKED_FILE, encoder.encode(`${HEADER}\r\n${text.replace(/\r?\n/g, '\r\n')}`));
  }

  return { keepLast, lastGame, linkedGame, linked, gameLink, dealLink, storeLinked };
}
