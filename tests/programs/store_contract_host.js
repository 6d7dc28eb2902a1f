// The page's side of the web store for the contract under node: a tab whose browser
// keeps nothing (storedRead answers undefined: the tab's own file stays) and whose
// locks are exclusive, one holder a name at a time, as Web Locks are.
Module['dukalo'] = (function () {
  var held = new Map();
  return {
    lock: function (name) {
      var before = held.get(name) || Promise.resolve();
      var release;
      var mine = new Promise(function (resolve) { release = resolve; });
      held.set(name, before.then(function () { return mine; }));
      Module['dukaloReleases'] = Module['dukaloReleases'] || new Map();
      return before.then(function () { Module['dukaloReleases'].set(name, release); return true; });
    },
    unlock: function (name) {
      var release = Module['dukaloReleases'] && Module['dukaloReleases'].get(name);
      if (release) {
        Module['dukaloReleases'].delete(name);
        release();
      }
    },
    storedRead: function () { return Promise.resolve(undefined); },
    storedWrite: function () { return Promise.resolve(0); },
  };
})();
