// The files shared by the site's tabs: each whole under its name in the site's
// IndexedDB, and one exclusive Web Lock per name. Every call settles: a fault of the
// database or the locks becomes an answer, never a promise that waits for ever.
const DATABASE = 'dukalo';
const FILES = 'files';
const LOCK_PREFIX = 'dukalo:';
// A read that fails is tried again this many times before the page says so.
const READ_TRIES = 3;

export const WRITTEN = 0;
export const FULL = 1;
export const REFUSED = 2;

// note(text, values) shows a lasting remark of the page: the page's message, {name} filled in.
/** @typedef {ReturnType<typeof createStorage>} Storage */

/** @param {(text: string, values?: Record<string, unknown>) => void} note */
export function createStorage(note) {
  /** @type {Promise<IDBDatabase | null> | null} */
  let database = null;
  // Names whose stored bytes could not be read: the tab's copy may be older than the
  // stored one, so it must not replace it until a read succeeds again.
  /** @type {Set<string>} */
  const unread = new Set();
  /** @type {Map<string, (value?: unknown) => void>} */
  const heldLocks = new Map();

  // The database, or null when this browser gives the site none.
  function openDatabase() {
    if (database === null) {
      database = new Promise((resolve) => {
        const request = indexedDB.open(DATABASE, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(FILES);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => resolve(null);
      }).catch(() => null).then((opened) => {
        if (opened === null) {
          note('Ovaj preglednik ne cuva datoteke: rezultati ostaju samo do zatvaranja stranice.');
        }
        return opened;
      });
    }
    return database;
  }

  /**
   * @param {IDBDatabase} opened
   * @param {string} name
   * @returns {Promise<Uint8Array | null>}
   */
  function readOnce(opened, name) {
    return new Promise((resolve, reject) => {
      const request = opened.transaction(FILES, 'readonly').objectStore(FILES).get(name);
      request.onsuccess = () => resolve(request.result instanceof Uint8Array ? request.result : null);
      request.onerror = () => reject(request.error);
    });
  }

  // The stored bytes of the name; null when none are stored; undefined without storage
  // or when the stored bytes could not be read (the tab keeps its own copy then).
  /**
   * @param {string} name
   * @returns {Promise<Uint8Array | null | undefined>}
   */
  async function read(name) {
    const opened = await openDatabase();
    if (opened === null) {
      return undefined;
    }
    for (let attempt = 0; attempt < READ_TRIES; ++attempt) {
      try {
        const bytes = await readOnce(opened, name);
        if (unread.delete(name)) {
          note('');
        }
        return bytes;
      } catch {
        // Tried again below.
      }
    }
    unread.add(name);
    note('Spremljena datoteka {name} se ne moze procitati: ova stranica je ne mijenja.', { name });
    return undefined;
  }

  // Replaces the stored bytes of the name in one transaction, on disk when it completes:
  // a reload, a crash or another tab finds the old bytes or the new, never a mix.
  // WRITTEN (also when there is no storage), FULL or REFUSED.
  /**
   * @param {string} name
   * @param {Uint8Array} bytes
   * @returns {Promise<number>}
   */
  async function write(name, bytes) {
    const opened = await openDatabase();
    if (opened === null) {
      return WRITTEN;
    }
    if (unread.has(name)) {
      return REFUSED;
    }
    return new Promise((resolve) => {
      try {
        const transaction = opened.transaction(FILES, 'readwrite', { durability: 'strict' });
        transaction.oncomplete = () => resolve(WRITTEN);
        transaction.onabort = () => resolve(transaction.error?.name === 'QuotaExceededError' ? FULL : REFUSED);
        transaction.onerror = () => {};
        transaction.objectStore(FILES).put(bytes, name);
      } catch {
        resolve(REFUSED);
      }
    });
  }

  // True once the exclusive lock of the name is held; false when this browser has none
  // to give (or not a secure context): the update goes on unlocked, as on a file system
  // without locks.
  /**
   * @param {string} name
   * @returns {Promise<boolean>}
   */
  function lock(name) {
    return new Promise((granted) => {
      try {
        navigator.locks.request(LOCK_PREFIX + name, { mode: 'exclusive' },
          () => new Promise((release) => {
            heldLocks.set(name, release);
            granted(true);
          })).catch(() => granted(false));
      } catch {
        granted(false);
      }
    });
  }

  /** @param {string} name */
  function unlock(name) {
    const release = heldLocks.get(name);
    if (release) {
      heldLocks.delete(name);
      release();
    }
  }

  function releaseAll() {
    for (const name of [...heldLocks.keys()]) {
      unlock(name);
    }
  }

  // Opens the database now, so that a browser without storage is told at the start.
  function check() {
    return openDatabase().then((opened) => opened !== null);
  }

  return { read, write, lock, unlock, releaseAll, check };
}
