// The system calls of the web back-end (src/io/web/page.hpp): each hands over to the
// page's host object (page.js), Module.dukalo. Those that wait suspend the program
// through Asyncify and give the page back to the browser until the host's promise
// settles.
mergeInto(LibraryManager.library, {
  // The program goes on with the answer; its exit from there is the end it is, not an
  // error of the promise that woke it.
  $dukaloResume__deps: ['$callUserCallback'],
  /**
   * @param {(value: number) => void} wakeUp
   * @param {number} value
   */
  $dukaloResume: function (wakeUp, value) {
    callUserCallback(function () { wakeUp(value); });
  },

  // Waits for the host's promise and resumes with what then(value) gives, or with
  // failed when the host throws or its promise fails: no fault of the page leaves the
  // program suspended.
  $dukaloWait__deps: ['$dukaloResume'],
  /**
   * @template T
   * @param {() => T | Promise<T>} call
   * @param {(value: T) => number} then
   * @param {number} failed
   */
  $dukaloWait: function (call, then, failed) {
    return Asyncify.handleSleep(function (wakeUp) {
      var answered = false;
      var answer = function (/** @type {number} */ value) {
        if (!answered) {
          answered = true;
          dukaloResume(wakeUp, value);
        }
      };
      new Promise(function (resolve) { resolve(call()); }).then(function (value) {
        var result;
        try {
          result = then(value);
        } catch (error) {
          result = failed;
        }
        answer(result);
      }, function () { answer(failed); });
    });
  },

  /** @param {number} bytes @param {number} length */
  dukalo_terminal_write: function (bytes, length) {
    Module['dukalo'].write(HEAPU8.slice(bytes, bytes + length));
  },

  /** @param {number} bytes @param {number} length */
  dukalo_error_write: function (bytes, length) {
    Module['dukalo'].writeError(HEAPU8.slice(bytes, bytes + length));
  },

  // A failed read is the end of input.
  dukalo_terminal_read__deps: ['$dukaloWait'],
  /** @param {number} bytes @param {number} capacity */
  dukalo_terminal_read: function (bytes, capacity) {
    return dukaloWait(function () { return Module['dukalo'].read(capacity); }, function (line) {
      HEAPU8.set(line, bytes);
      return line.length;
    }, 0);
  },

  // The page's language, read at every text: the switch takes effect at the next screen.
  /** @param {number} bytes @param {number} capacity */
  dukalo_language: function (bytes, capacity) {
    var code = String(Module['dukalo'].language()).slice(0, capacity);
    for (var k = 0; k < code.length; ++k) {
      HEAPU8[bytes + k] = code.charCodeAt(k) & 0x7f;
    }
    return code.length;
  },

  /** @param {number} fields */
  dukalo_time_of_day: function (fields) {
    var now = Module['dukalo'].timeOfDay();
    for (var k = 0; k < 4; ++k) {
      HEAP32[(fields >> 2) + k] = now[k];
    }
  },

  dukalo_sleep__deps: ['$dukaloWait'],
  /** @param {number} milliseconds */
  dukalo_sleep: function (milliseconds) {
    return dukaloWait(function () { return Module['dukalo'].sleep(milliseconds); },
      function () { return 0; }, 0);
  },

  // A failed wait for a key is the end of the keys: the replay goes on by itself.
  dukalo_key__deps: ['$dukaloWait'],
  /** @param {number} milliseconds */
  dukalo_key: function (milliseconds) {
    return dukaloWait(function () { return Module['dukalo'].key(milliseconds); },
      function (key) { return key; }, -2);
  },

  // A failed lock is no lock: the update goes on as on a file system without locks.
  dukalo_lock__deps: ['$dukaloWait'],
  /** @param {number} name */
  dukalo_lock: function (name) {
    var text = UTF8ToString(name);
    return dukaloWait(function () { return Module['dukalo'].lock(text); },
      function (held) { return held ? 1 : 0; }, 0);
  },

  /** @param {number} name */
  dukalo_unlock: function (name) {
    Module['dukalo'].unlock(UTF8ToString(name));
  },

  // The file at the path takes the contents stored under its name, or goes when
  // nothing is stored (another tab may have rewritten it since). Without storage in
  // this browser, or when the stored contents cannot be read, the tab's own file stays
  // (and the page refuses to store it over contents it could not read).
  dukalo_store_refresh__deps: ['$FS', '$dukaloWait'],
  /** @param {number} path */
  dukalo_store_refresh: function (path) {
    var name = UTF8ToString(path);
    return dukaloWait(function () { return Module['dukalo'].storedRead(name); }, function (stored) {
      if (stored) {
        FS.writeFile(name, stored);
      } else if (stored === null && FS.analyzePath(name).exists) {
        FS.unlink(name);
      }
      return 0;
    }, 0);
  },

  // A failed save is a refused one: the program reports it.
  dukalo_store_save__deps: ['$FS', '$dukaloWait'],
  /** @param {number} path */
  dukalo_store_save: function (path) {
    var name = UTF8ToString(path);
    return dukaloWait(function () { return Module['dukalo'].storedWrite(name, FS.readFile(name)); },
      function (status) { return status; }, 2);
  },
});
