// The browser driver against a small page of its own (probe/), which logs what happens to it.
// Run: node --test web/test/driver.test.mjs
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { Browser, PHONE, serveFolder } from './driver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const probe = path.join(here, 'probe');
const READY = /^probe ready visits=(\d+) size=(\d+)x(\d+) dpr=(\d+) touch=(\d+) audio=(\w+)$/;

let server;
let b;
before(async () => {
  server = await serveFolder(probe);
  b = await Browser.launch({ url: server.url + 'index.html', server });
});
after(async () => {
  await b?.close();
  await server?.close();
});

const visits = async () => Number(READY.exec(await b.waitConsole(READY))[1]);

test('the page opens at a phone size with touch, its sound held until a touch', async () => {
  const [, n, w, h, dpr, touch, audio] = READY.exec(await b.waitConsole(READY));
  assert.deepEqual([n, w, h, dpr].map(Number), [1, PHONE.width, PHONE.height, PHONE.scale]);
  assert.ok(Number(touch) > 0);
  assert.equal(audio, 'suspended');
  await b.waitConsole('sw controlling');
});

test('taps, typing and keys reach the page', async () => {
  await b.tap(120, 300);
  assert.equal(await b.waitConsole('touchend'), 'touchend 120 300');
  assert.equal(await b.waitConsole('audio'), 'audio running');
  await b.tap(60, 40); // the text field
  await b.type('olá 🎲');
  assert.equal(await b.waitConsole('input'), 'input olá 🎲');
  for (const [name, key] of [['Return', 'Enter'], ['Backspace', 'Backspace'], ['Escape', 'Escape']]) {
    await b.key(name);
    assert.equal(await b.waitConsole('keydown'), `keydown ${key}`);
  }
  await assert.rejects(b.key('Hyper'), /unknown key/);
});

test('eval, screenshots at device pixels and a turned viewport', async () => {
  assert.equal(await b.eval('Promise.resolve(6 * 7)'), 42);
  await assert.rejects(b.eval('no_such_name'), /ReferenceError/);
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'driver-test-')), 'shot.png');
  assert.deepEqual(await b.screenshot(file), { width: 1170, height: 2532 });
  await b.viewport(844, 390);
  assert.equal(await b.waitConsole('size'), 'size 844 390 3');
  assert.equal(await b.eval('screen.orientation.type'), 'landscape-primary');
  assert.deepEqual(await b.screenshot(file), { width: 2532, height: 1170 });
  await b.viewport(PHONE.width, PHONE.height);
  await b.waitConsole('size 390 844');
});

test('the page hidden and shown', async () => {
  await b.hide();
  await b.waitConsole('visibility hidden');
  assert.equal(await b.eval('document.visibilityState'), 'hidden');
  await b.show();
  await b.waitConsole('visibility visible');
});

test('offline: nothing comes from the network, the service worker serves a reload', async () => {
  await b.setOffline(true);
  await assert.rejects(b.eval(`fetch('not-cached.txt?${Date.now()}')`), /Failed to fetch/);
  const served = server.requests.length;
  await b.reload();
  assert.equal(await visits(), 2);
  assert.equal(server.requests.length, served);
  await b.setOffline(false);
  assert.equal(await b.eval(`fetch('sw.js?${Date.now()}').then((r) => r.status)`), 200);
});

test('storage survives a killed page and a new tab', async () => {
  await b.kill();
  await assert.rejects(b.eval('1'), /no page is open/);
  await b.open();
  assert.equal(await visits(), 3);
});

test('as a program it runs a script and stops at a bad line', async () => {
  const script = ['wait-console probe ready', 'tap 10 500', 'wait-console /^touchend 10 500$/',
                  'type abc', 'viewport 400 800', 'offline on', 'offline off', '# a comment', '',
                  'eval 1 + 1', 'tap ten 5', 'eval "not reached"'].join('\n');
  const run = await new Promise((resolve) => {
    const child = execFile(process.execPath, [path.join(here, 'driver.mjs'), '--root', probe, '-'],
                           (err, stdout, stderr) => resolve({ code: err?.code ?? 0, stdout, stderr }));
    child.stdin.end(script);
  });
  assert.equal(run.code, 2);
  const out = run.stdout.trim().split('\n').map((l) => JSON.parse(l));
  assert.equal(out.length, 3);
  assert.match(out[0].console, READY);
  assert.deepEqual(out.slice(1), [{ console: 'touchend 10 500' }, { eval: 2 }]);
  assert.match(run.stderr, /^script:11: not a number: ten$/m);
});
