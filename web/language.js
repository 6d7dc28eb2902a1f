// The language of the page and of the program's texts: ?lang=, else the choice the
// player made before (kept in the site's storage), else the first of the browser's
// languages that the page has, else Croatian, the program's own. The program asks for
// it at every text it shows, so a switch takes effect at its next screen. The texts
// are the catalogues of po/, made into texts.js by the build.
import { LANGUAGES, TEXTS } from './texts.js';

const KEPT = 'dukalo-language';
const SEPARATOR = '\u0004';

// The page's language for a name such as "en", "en-GB" or "hr_HR", or undefined.
/**
 * @param {unknown} name
 * @returns {string | undefined}
 */
function languageOf(name) {
  const wanted = String(name || '').toLowerCase().replace('_', '-');
  return LANGUAGES.find((code) => wanted === code.toLowerCase().replace('_', '-')) ||
    LANGUAGES.find((code) => wanted.split('-')[0] === code.toLowerCase().split(/[-_]/)[0]);
}

// The stored choice; a browser that keeps nothing keeps no choice.
const kept = {
  get() {
    try { return localStorage.getItem(KEPT); } catch { return null; }
  },
  /** @param {string} code */
  set(code) {
    try { localStorage.setItem(KEPT, code); } catch { /* the choice lasts for this page */ }
  },
};

/** @typedef {ReturnType<typeof createLanguage>} Language */

/**
 * @param {{ asked: string | null, browserLanguages?: readonly string[] }} settings
 */
export function createLanguage({ asked, browserLanguages }) {
  let code = languageOf(asked) || languageOf(kept.get()) ||
    (browserLanguages || []).map(languageOf).find(Boolean) || 'hr';

  // The text of the message in the language in use, {name} filled from values; a
  // message that the language lacks stays Croatian.
  /**
   * @param {string} id
   * @param {string} [context]
   * @param {Record<string, unknown>} [values]
   * @param {string} [language]
   */
  function t(id, context = 'page', values = {}, language = code) {
    const table = TEXTS[language] || {};
    let text = table[context ? `${context}${SEPARATOR}${id}` : id] ?? id;
    for (const [name, value] of Object.entries(values)) text = text.replaceAll(`{${name}}`, String(value));
    return text;
  }

  return {
    get code() { return code; },
    languages: LANGUAGES,
    // The language's own name, for the switch.
    nameOf: (/** @type {string} */ language) => t('Hrvatski', 'page language name', {}, language),
    /** @param {string} next */
    choose(next) {
      if (!LANGUAGES.includes(next)) return false;
      code = next;
      kept.set(next);
      return true;
    },
    t,
    // A screen text in every language: the screen shown may still be the last language's.
    /**
     * @param {string} id
     * @param {string} [context]
     */
    everyForm: (id, context = '') => [...new Set(LANGUAGES.map((language) => t(id, context, {}, language)))],
  };
}
