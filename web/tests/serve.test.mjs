// The serve script: HEAD, validators and 304, so that a second load fetches only what
// changed; and what it refuses.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { serve } from '../serve.mjs';

let folder;
let server;
let base;
before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'dukalo-serve-'));
  writeFileSync(join(folder, 'index.html'), '<!DOCTYPE html><title>x</title>'.repeat(20));
  writeFileSync(join(folder, 'game.wasm'), Buffer.alloc(3000, 7));
  server = await serve(folder);
  base = `http://127.0.0.1:${server.address().port}/`;
});
after(() => {
  server.close();
  rmSync(folder, { recursive: true, force: true });
});

const get = (path, headers = {}, method = 'GET') => fetch(base + path, { method, headers });

test('HEAD answers with the headers of GET and no body', async () => {
  for (const encoding of ['identity', 'gzip']) {
    const full = await get('', { 'Accept-Encoding': encoding });
    const head = await get('', { 'Accept-Encoding': encoding }, 'HEAD');
    assert.equal(head.status, 200);
    for (const name of ['content-type', 'content-length', 'etag', 'last-modified', 'content-encoding']) {
      assert.equal(head.headers.get(name), full.headers.get(name), `${encoding}: ${name}`);
    }
    assert.equal((await head.arrayBuffer()).byteLength, 0);
  }
  assert.equal((await get('missing.js', {}, 'HEAD')).status, 404);
  assert.equal((await get('', {}, 'POST')).status, 405);
});

test('a request with the validators of what it holds gets 304, a changed file 200', async () => {
  const first = await get('game.wasm');
  const tag = first.headers.get('etag');
  const modified = first.headers.get('last-modified');
  assert.ok(tag && modified);
  const cases = [
    { what: 'the same tag', headers: { 'If-None-Match': tag }, status: 304 },
    { what: 'the tag among others', headers: { 'If-None-Match': `"other", ${tag}` }, status: 304 },
    { what: 'another tag', headers: { 'If-None-Match': '"other"' }, status: 200 },
    { what: 'the same time', headers: { 'If-Modified-Since': modified }, status: 304 },
    { what: 'an earlier time', headers: { 'If-Modified-Since': new Date(Date.parse(modified) - 5000).toUTCString() }, status: 200 },
    // The tag decides when both are sent.
    { what: 'another tag with the same time', headers: { 'If-None-Match': '"other"', 'If-Modified-Since': modified }, status: 200 },
  ];
  for (const { what, headers, status } of cases) {
    const response = await get('game.wasm', headers);
    assert.equal(response.status, status, what);
    const body = await response.arrayBuffer();
    assert.equal(body.byteLength, status === 304 ? 0 : 3000, what);
    if (status === 304) assert.equal(response.headers.get('etag'), tag, what);
  }
  // The gzipped representation has a tag of its own.
  const zipped = await get('index.html', { 'Accept-Encoding': 'gzip' });
  const plain = await get('index.html', { 'Accept-Encoding': 'identity' });
  assert.notEqual(zipped.headers.get('etag'), plain.headers.get('etag'));
  assert.equal((await get('index.html', { 'Accept-Encoding': 'gzip', 'If-None-Match': zipped.headers.get('etag') })).status, 304);

  writeFileSync(join(folder, 'game.wasm'), Buffer.alloc(3000, 8));
  utimesSync(join(folder, 'game.wasm'), new Date(), new Date(Date.now() + 10000));
  const changed = await get('game.wasm', { 'If-None-Match': tag });
  assert.equal(changed.status, 200);
  assert.notEqual(changed.headers.get('etag'), tag);
  assert.equal(Buffer.from(await changed.arrayBuffer())[0], 8);
});
