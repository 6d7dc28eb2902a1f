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
  };

  function texts() {
    return TEXTS[document.documentElement.lang] || TEXTS.hr;
  }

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
    if (target && target.tagName === 'SCRIPT' && target.type === 'module') {
      say(window.location.protocol === 'file:' ? 'file' : 'failed');
    }
  }, true);
  window.dukaloCannotSay = say;
}());
