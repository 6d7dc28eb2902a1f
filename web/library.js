// The system calls of the web back-end (src/io/web/page.hpp): each hands over to the
// page's host object (page.js), Module.dukalo. Those that wait suspend the program
// through Asyncify and give the page back to the browser until the host's promise
// settles.
mergeInto(LibraryManager.library, {
  // The program goes on with the answer; its exit from there is the end it is, not an
  // error of the promise that woke it.
  $dukaloResume__deps: ['$callUserCallback'],
  $dukaloResume: function (wakeUp, value) {
    callUserCallback(function () { wakeUp(value); });
  },

  dukalo_terminal_write: function (bytes, length) {
    Module['dukalo'].write(HEAPU8.slice(bytes, bytes + length));
  },

  dukalo_error_write: function (bytes, length) {
    Module['dukalo'].writeError(HEAPU8.slice(bytes, bytes + length));
  },

  dukalo_terminal_read__deps: ['$dukaloResume'],
  dukalo_terminal_read: function (bytes, capacity) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['dukalo'].read(capacity).then(function (line) {
        HEAPU8.set(line, bytes);
        dukaloResume(wakeUp, line.length);
      });
    });
  },

  dukalo_time_of_day: function (fields) {
    var now = Module['dukalo'].timeOfDay();
    for (var k = 0; k < 4; ++k) {
      HEAP32[(fields >> 2) + k] = now[k];
    }
  },

  dukalo_sleep__deps: ['$dukaloResume'],
  dukalo_sleep: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['dukalo'].sleep(milliseconds).then(function () { dukaloResume(wakeUp, 0); });
    });
  },

  dukalo_lock__deps: ['$dukaloResume'],
  dukalo_lock: function (name) {
    var text = UTF8ToString(name);
    return Asyncify.handleSleep(function (wakeUp) {
      Module['dukalo'].lock(text).then(function (held) { dukaloResume(wakeUp, held ? 1 : 0); });
    });
  },

  dukalo_unlock: function (name) {
    Module['dukalo'].unlock(UTF8ToString(name));
  },

  // The file at the path takes the contents stored under its name, or goes when
  // nothing is stored (another tab may have rewritten it since). Without storage in
  // this browser the tab's own file stays.
  dukalo_store_refresh__deps: ['$FS', '$dukaloResume'],
  dukalo_store_refresh: function (path) {
    var name = UTF8ToString(path);
    return Asyncify.handleSleep(function (wakeUp) {
      Module['dukalo'].storedRead(name).then(function (stored) {
        if (stored) {
          FS.writeFile(name, stored);
        } else if (stored === null && FS.analyzePath(name).exists) {
          FS.unlink(name);
        }
        dukaloResume(wakeUp, 0);
      });
    });
  },

  dukalo_store_save__deps: ['$FS', '$dukaloResume'],
  dukalo_store_save: function (path) {
    var bytes = FS.readFile(UTF8ToString(path));
    var name = UTF8ToString(path);
    return Asyncify.handleSleep(function (wakeUp) {
      Module['dukalo'].storedWrite(name, bytes).then(function (status) { dukaloResume(wakeUp, status); });
    });
  },
});
