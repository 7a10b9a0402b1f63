// The server of `./run web`: every file that compresses goes out compressed, in the coding the
// browser takes, as the very bytes of the file; a file checked again costs no body; nothing
// outside the site is served.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';

import { serve } from '../serve.mjs';
import { SITE } from './game.mjs';

let server;
before(async () => {
  server = await serve(SITE);
});
after(() => server?.close());

// The path goes out as it is written, dots and escapes included.
function get(rel, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port: server.port, path: `/${rel}`, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

const DECODE = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync };

test('each file of the site, compressed in the coding asked for, is the file itself', async () => {
  const files = JSON.parse(/const FILES = (.*);/.exec(fs.readFileSync(path.join(SITE, 'sw.js'), 'utf8'))[1]);
  assert.ok(files.includes('roleta.wasm') && files.includes('index.html'), files.join(' '));
  for (const name of [...files, 'sw.js']) {
    const original = fs.readFileSync(path.join(SITE, name));
    const shrinks = !name.endsWith('.png');
    for (const [accept, coding] of [['gzip, deflate, br', 'br'], ['gzip', 'gzip'], ['identity', undefined]]) {
      const r = await get(name, { 'Accept-Encoding': accept });
      assert.equal(r.status, 200, name);
      const expected = shrinks ? coding : undefined;
      assert.equal(r.headers['content-encoding'], expected, `${name} for ${accept}`);
      const body = expected ? DECODE[expected](r.body) : r.body;
      assert.ok(body.equals(original), `${name} as ${expected ?? 'itself'}`);
    }
  }
});

test('a file checked again answers 304 with no body; the folder is its page', async () => {
  const first = await get('roleta.wasm', { 'Accept-Encoding': 'br' });
  const again = await get('roleta.wasm', { 'Accept-Encoding': 'br', 'If-None-Match': first.headers.etag });
  assert.equal(again.status, 304);
  assert.equal(again.body.length, 0);
  assert.equal(first.headers['content-type'], 'application/wasm');
  assert.equal(first.headers['cache-control'], 'no-cache');
  const page = await get('');
  assert.ok(page.body.equals(fs.readFileSync(path.join(SITE, 'index.html'))));
});

test('nothing outside the site, and no other method', async () => {
  for (const rel of ['../CMakeCache.txt', '%2e%2e/CMakeCache.txt', '..%2fCMakeCache.txt', 'no-such-file', '%ff']) {
    assert.ok([400, 404].includes((await get(rel)).status), rel);
  }
  const post = await new Promise((resolve) => {
    http.request(server.url, { method: 'POST' }, (res) => resolve(res.statusCode)).end();
  });
  assert.equal(post, 405);
});
