// The system calls of the web back-end (src/io/web/): each hands over to the page's
// host object (page.js), Module.dukalo. The ones that wait suspend the program through
// Asyncify and give the page back to the browser until the host answers.
mergeInto(LibraryManager.library, {
  dukalo_terminal_write: function (bytes, length) {
    Module['dukalo'].write(HEAPU8.slice(bytes, bytes + length));
  },

  dukalo_error_write: function (bytes, length) {
    Module['dukalo'].writeError(HEAPU8.slice(bytes, bytes + length));
  },

  // Some typed bytes (one line at most), 0 at the end of input.
  dukalo_terminal_read: function (bytes, capacity) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['dukalo'].read(capacity).then(function (line) {
        HEAPU8.set(line, bytes);
        wakeUp(line.length);
      });
    });
  },

  // Hours, minutes, seconds and hundredths into four int32 at the address.
  dukalo_time_of_day: function (fields) {
    var now = Module['dukalo'].timeOfDay();
    HEAP32[fields >> 2] = now[0];
    HEAP32[(fields >> 2) + 1] = now[1];
    HEAP32[(fields >> 2) + 2] = now[2];
    HEAP32[(fields >> 2) + 3] = now[3];
  },

  dukalo_sleep: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['dukalo'].sleep(milliseconds).then(function () { wakeUp(0); });
    });
  },

  // 1 once the exclusive lock of the name is held (until dukalo_unlock), 0 when the
  // browser has no locks to give.
  dukalo_lock: function (name) {
    var text = UTF8ToString(name);
    return Asyncify.handleSleep(function (wakeUp) {
      Module['dukalo'].lock(text).then(function (held) { wakeUp(held ? 1 : 0); });
    });
  },

  dukalo_unlock: function (name) {
    Module['dukalo'].unlock(UTF8ToString(name));
  },

  // The file at the path takes the contents stored under its name, or goes when
  // nothing is stored (another tab may have rewritten it since). Without storage in
  // this browser the tab's own file stays.
  dukalo_store_refresh__deps: ['$FS'],
  dukalo_store_refresh: function (path) {
    var name = UTF8ToString(path);
    return Asyncify.handleSleep(function (wakeUp) {
      Module['dukalo'].storedRead(name).then(function (stored) {
        if (stored) {
          FS.writeFile(name, stored);
        } else if (stored === null && FS.analyzePath(name).exists) {
          FS.unlink(name);
        }
        wakeUp(0);
      });
    });
  },

  // Stores the whole file at the path in one step: 0, 1 when the storage is full,
  // 2 when it refused.
  dukalo_store_save__deps: ['$FS'],
  dukalo_store_save: function (path) {
    var name = UTF8ToString(path);
    var bytes = FS.readFile(name);
    return Asyncify.handleSleep(function (wakeUp) {
      Module['dukalo'].storedWrite(name, bytes).then(wakeUp);
    });
  },
});
