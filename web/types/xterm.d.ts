// The site's xterm.js: the package's module build, copied beside the page.
export * from '@xterm/xterm';
