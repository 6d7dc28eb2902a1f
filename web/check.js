// What the page needs before the game can start, checked by a classic script, which
// every browser runs (also from file:// and without module scripts): where something
// is missing the page says what, and what to do, in the page's language, and the game
// does not start (window.dukaloCannotRun names what is missing).
(function () {
  'use strict';
  var SERVE = 'python3 -m http.server -d . -b 127.0.0.1 8437';
  var TEXTS = {
    hr: {
      file: ['Igra se ne moze pokrenuti iz datoteke otvorene s diska (file://): preglednik tako ne ucitava njezine module ni program.',
        'Posluzi mapu igre web-posluziteljem, na primjer naredbom ' + SERVE + ' u toj mapi (kao u README.txt), pa otvori http://127.0.0.1:8437/ .'],
      modules: ['Ovaj preglednik ne izvodi JavaScript module, a igra je napisana kao moduli.',
        'Otvori stranicu u novijem pregledniku (Firefox, Chromium, Chrome, Edge ili Safari).'],
      wasm: ['Ovaj preglednik ne izvodi WebAssembly (ili mu je iskljucen), a program igre je WebAssembly.',
        'Ukljuci WebAssembly u postavkama preglednika ili otvori stranicu u drugom pregledniku.'],
      failed: ['Dijelovi stranice se nisu ucitali, pa se igra ne moze pokrenuti.',
        'Ucitaj stranicu ponovo; ako se ponovi, posluzitelj mora davati datoteke .js kao text/javascript i .wasm kao application/wasm (vidi README.txt).'],
    },
    en: {
      file: ['The game cannot start from a file opened from disk (file://): the browser does not load its modules or its program so.',
        'Serve the game\'s folder with a web server, for example with ' + SERVE + ' in that folder (as in README.txt), then open http://127.0.0.1:8437/ .'],
      modules: ['This browser does not run JavaScript modules, and the game is written as modules.',
        'Open the page in a newer browser (Firefox, Chromium, Chrome, Edge or Safari).'],
      wasm: ['This browser does not run WebAssembly (or has it turned off), and the game\'s program is WebAssembly.',
        'Turn WebAssembly on in the browser\'s settings or open the page in another browser.'],
      failed: ['Parts of the page did not load, so the game cannot start.',
        'Load the page again; if it happens again, the server must give .js files as text/javascript and .wasm as application/wasm (see README.txt).'],
    },
  };

  // The page's language as language.js chooses it (?lang=, the kept choice, the
  // browser's languages), which this script, running before the modules, cannot ask.
  function language() {
    var wanted = [];
    try {
      wanted.push(new URLSearchParams(location.search).get('lang'));
      wanted.push(localStorage.getItem('dukalo-language'));
    } catch (error) {
      // No storage: the browser's languages decide.
    }
    wanted = wanted.concat(navigator.languages || [navigator.language]);
    for (var k = 0; k < wanted.length; ++k) {
      var code = String(wanted[k] || '').toLowerCase().split(/[-_]/)[0];
      // (Its own languages only: not a name that every object has, such as constructor.)
      if (Object.prototype.hasOwnProperty.call(TEXTS, code)) return /** @type {keyof TEXTS} */ (code);
    }
    return 'hr';
  }

  function texts() {
    return TEXTS[language()];
  }

  /** @param {'file' | 'modules' | 'wasm' | 'failed'} what */
  function say(what) {
    if (window.dukaloCannotRun) return;
    window.dukaloCannotRun = what;
    var show = function () {
      var box = document.getElementById('cannot');
      if (!box) return;
      var lines = texts()[what];
      for (var k = 0; k < lines.length; ++k) {
        var p = document.createElement('p');
        p.textContent = lines[k];
        box.appendChild(p);
      }
      box.hidden = false;
      document.body.classList.add('cannot-run');
    };
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', show);
    } else {
      show();
    }
  }

  if (location.protocol === 'file:') {
    say('file');
  } else if (!('noModule' in HTMLScriptElement.prototype)) {
    say('modules');
  } else if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('wasm');
  }
  // A module of the page that does not load (refused by the server's type, or by the
  // browser): the game never starts, and the page says so.
  window.addEventListener('error', function (event) {
    var target = event.target;
    if (target instanceof HTMLScriptElement && target.type === 'module') {
      say(window.location.protocol === 'file:' ? 'file' : 'failed');
    }
  }, true);
  window.dukaloCannotSay = say;
}());
