// What emscripten gives a JavaScript library (web/library.js): the calls and the heap it
// sees, and the module, whose dukalo is the page's host (page.js).
declare function mergeInto(library: object, functions: Record<string, unknown>): void;
declare const LibraryManager: { library: object };
declare function callUserCallback(call: () => void): void;
declare const Asyncify: {
  // Suspends the program until wakeUp(value), which the call then returns.
  handleSleep(start: (wakeUp: (value: number) => void) => void): number;
};
declare const HEAPU8: Uint8Array;
declare const HEAP32: Int32Array;
declare const Module: { dukalo: import('../dukalo.js').Host };
declare function UTF8ToString(pointer: number): string;
declare const FS: {
  writeFile(path: string, data: Uint8Array): void;
  readFile(path: string): Uint8Array;
  unlink(path: string): void;
  analyzePath(path: string): { exists: boolean };
};
// The library's own functions ($name, called by name).
declare function dukaloResume(wakeUp: (value: number) => void, value: number): void;
declare function dukaloWait<T>(call: () => T | Promise<T>, then: (value: T) => number, failed: number): number;
