// The program, built by emscripten (-sMODULARIZE -sEXPORT_ES6): its factory takes the
// module's settings, the page's host among them.

// What web/library.js calls of the page (page.js's host); a wait's promise may fail.
export interface Host {
  language(): string;
  write(bytes: Uint8Array): void;
  writeError(bytes: Uint8Array): void;
  read(capacity: number): Promise<Uint8Array>;
  key(milliseconds: number): Promise<number>;
  // Hours, minutes, seconds, hundredths.
  timeOfDay(): number[];
  sleep(milliseconds: number): Promise<unknown>;
  lock(name: string): Promise<boolean>;
  unlock(name: string): void;
  // The stored bytes, null where none are stored, undefined where they cannot be read.
  storedRead(name: string): Promise<Uint8Array | null | undefined>;
  // A status of web/storage.js: WRITTEN, FULL or REFUSED.
  storedWrite(name: string, bytes: Uint8Array): Promise<number>;
}

export interface DukaloModule {
  ENV: Record<string, string | undefined>;
}

export interface DukaloSettings {
  arguments: string[];
  dukalo: Host;
  noExitRuntime: boolean;
  instantiateWasm(imports: WebAssembly.Imports,
    receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void): object;
  preRun: ((module: DukaloModule) => void)[];
  onExit(status: number): void;
  onAbort(what: unknown): void;
  print(text: string): void;
  printErr(text: string): void;
}

export default function createDukalo(settings: DukaloSettings): Promise<DukaloModule>;
