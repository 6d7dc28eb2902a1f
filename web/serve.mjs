// A static file server for the site, on 127.0.0.1 only: node web/serve.mjs [FOLDER] [PORT].
// Files go out gzipped when the browser takes it. The tests start it on a free port.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
};
// Already compressed.
const STORED = new Set(['.woff2']);

export function serve(folder, port = 0) {
  const root = resolve(folder);
  const zipped = new Map();
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(root + sep) || request.method !== 'GET') {
      response.writeHead(404).end();
      return;
    }
    let body;
    try {
      body = await readFile(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    const type = extname(file);
    const headers = { 'Content-Type': TYPES[type] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
    if (!STORED.has(type) && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      if (!zipped.has(file) || zipped.get(file).source !== body.length) {
        zipped.set(file, { source: body.length, data: gzipSync(body, { level: 9 }) });
      }
      body = zipped.get(file).data;
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers).end(body);
  });
  return new Promise((started) => {
    server.listen(port, '127.0.0.1', () => started(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] || 'build-web/site';
  const server = await serve(folder, Number(process.argv[3] || 8437));
  console.log(`Serving ${folder} at http://127.0.0.1:${server.address().port}/ (Ctrl-C ends)`);
}
