// What the page's scripts leave on window.
interface Window {
  // check.js: why the page cannot run ('file', 'modules', 'wasm', 'failed'), once said,
  // and the call that says it.
  dukaloCannotRun?: string;
  dukaloCannotSay?: (what: 'file' | 'modules' | 'wasm' | 'failed') => void;
  // probe.js: what the tests read.
  dukalo: import('../probe.js').Probe;
}
