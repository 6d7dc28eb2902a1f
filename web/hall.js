// The page's side of a hall of fame (doc/hall.md): a won game sent when the player asks,
// the hall's tables, and an entry's recorded game for the replay. Every call settles:
// a hall that cannot be reached is an answer too.
const SIZES = [6, 7, 8, 9];

/**
 * An entry of a hall's table: its game is the path of its recorded game.
 * @typedef {{ rank: number, name: string, player: number, computer: number, date: string, game: string }} HallEntry
 */
/** @typedef {{ size: number, entries: HallEntry[] }} HallTable */

/** @param {string} address the hall's address, '' for none */
export function createHall(address) {
  const base = address ? new URL(address.endsWith('/') ? address : `${address}/`, location.href) : null;

  /**
   * @param {string} path
   * @param {RequestInit} [options]
   * @returns {Promise<{ status: number, json: any, body: string }>}
   */
  async function call(path, options) {
    try {
      const response = await fetch(new URL(path, base ?? undefined), { ...options, credentials: 'omit' });
      const body = await response.text();
      let json = null;
      try {
        json = JSON.parse(body);
      } catch {
        // A text answer (a recorded game), or none.
      }
      return { status: response.status, json, body };
    } catch (error) {
      return { status: 0, json: null, body: String(error) };
    }
  }

  // One recorded game (its text, from "game" on) to the hall; what it says, as a page
  // message (web/language.js) and its values.
  /**
   * @param {string} text
   * @returns {Promise<{ rank: number | null, message: string, values: Record<string, unknown> }>}
   */
  async function send(text) {
    const answer = await call('api/games', {
      method: 'POST',
      headers: { 'Content-Type': 'text/plain' },
      body: `dukalo recorded games 1\r\n${text.replace(/\r?\n/g, '\r\n')}`,
    });
    const json = answer.json || {};
    /**
     * @param {string} message
     * @param {Record<string, unknown>} [values]
     */
    const said = (message, values = {}) => ({ rank: json.rank ?? null, message, values });
    if (answer.status === 201) {
      return said('Igra je u dvorani slavnih: {rank}. mjesto ({size} x {size}).', { rank: json.rank, size: json.size });
    }
    if (answer.status === 200 && json.duplicate) {
      return json.rank ? said('Igra je vec u dvorani: {rank}. mjesto.', { rank: json.rank }) : said('Igra je vec poslana.');
    }
    if (answer.status === 200) return said('Igra nije bolja od 20. mjesta dvorane.');
    if (answer.status === 422 && json.error === 'not-won') return said('U dvoranu ulaze samo pobjede.');
    if (answer.status === 429) return said('Previse slanja: pokusaj kasnije.');
    if (answer.status === 0 || answer.status === 503) return said('Dvorana slavnih nije dostupna: pokusaj kasnije.');
    return said('Dvorana je odbila igru: {why}.', { why: json.why || answer.status });
  }

  // The four tables, or null when the hall does not answer.
  /** @returns {Promise<HallTable[] | null>} */
  async function tables() {
    const answer = await call('api/hall');
    return answer.status === 200 && answer.json ? answer.json.sizes : null;
  }

  // An entry's game (from "game" on), or null.
  /** @param {string} link */
  async function game(link) {
    const answer = await call(link.replace(/^\//, ''));
    if (answer.status !== 200) return null;
    const text = answer.body.replace(/\r\n/g, '\n');
    return text.startsWith('dukalo recorded games 1\n') ? text.slice(text.indexOf('\n') + 1) : null;
  }

  return { enabled: base !== null, send, tables, game, SIZES };
}
