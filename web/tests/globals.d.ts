// What the tests add to the page they drive, and to puppeteer's page.
declare global {
  interface Window {
    // reader.test.mjs: the live region's updates.
    spokenLog: { text: string, writes: number }[];
    saidLog: { lines: string[], asks: boolean, writes: number }[];
    // storage.test.mjs: the storage faults to make, by call.
    faults: Record<string, number>;
    // scores.test.mjs: lets go of the table's lock held meanwhile.
    releaseTable: () => void;
    // windows.test.mjs: a phone's keyboard raised to a height.
    raiseKeyboard: (height: number) => void;
    // offline.test.mjs: the next build's page.js ran.
    nextBuild: boolean;
  }
}

// harness.mjs: the page's uncaught errors, by their messages.
declare module 'puppeteer-core' {
  interface Page {
    pageErrors: string[];
  }
}
export {};
