// A static file server for the site, on 127.0.0.1 only: node web/serve.mjs [FOLDER] [PORT].
// Files go out gzipped when the browser takes it, each with its validators (ETag, from
// the contents, and Last-Modified), so that a browser asks again with them and gets 304
// for what did not change. The tests start it on a free port.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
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
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};
// Already compressed.
const STORED = new Set(['.woff2']);

export function serve(folder, port = 0) {
  const root = resolve(folder);
  const zipped = new Map();
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    if (!file.startsWith(root + sep)) {
      response.writeHead(404).end();
      return;
    }
    let body;
    let modified;
    try {
      modified = (await stat(file)).mtime;
      body = await readFile(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    const type = extname(file);
    const gzip = !STORED.has(type) && /\bgzip\b/.test(request.headers['accept-encoding'] || '');
    // One tag per contents and encoding: the gzipped bytes are another representation.
    const tag = `"${createHash('sha256').update(body).digest('base64url').slice(0, 22)}${gzip ? '-gz' : ''}"`;
    // Whole seconds, as the header carries them.
    const lastModified = new Date(Math.floor(modified.getTime() / 1000) * 1000);
    const headers = {
      'Content-Type': TYPES[type] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      ETag: tag,
      'Last-Modified': lastModified.toUTCString(),
      Vary: 'Accept-Encoding',
    };
    const tags = request.headers['if-none-match'];
    const since = Date.parse(request.headers['if-modified-since'] || '');
    if (tags !== undefined ? tags.split(/\s*,\s*/).some((t) => t === tag || t === '*' || t === 'W/' + tag)
      : !Number.isNaN(since) && lastModified.getTime() <= since) {
      response.writeHead(304, headers).end();
      return;
    }
    if (gzip) {
      if (!zipped.has(file) || zipped.get(file).tag !== tag) {
        zipped.set(file, { tag, data: gzipSync(body, { level: 9 }) });
      }
      body = zipped.get(file).data;
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers).end(request.method === 'HEAD' ? undefined : body);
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
