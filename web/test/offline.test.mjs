// Installable and offline: the page's web app manifest is one a phone installs from, and after
// one visit the service worker serves a reload with the network gone, and the game plays; a
// browser without WebAssembly SIMD gets the game's build without it, and its worker that alone.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { openGame, toMainScreen, touch, until } from './game.mjs';

let game;
let b;
before(async () => {
  game = await openGame();
  b = game.b;
});
after(() => game?.close());

test('the manifest: installable, portrait, a theme colour, icons at the sizes phones ask for', async () => {
  const { errors } = await b.send('Page.getAppManifest');
  assert.deepEqual(errors, []);
  const { installabilityErrors } = await b.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const manifest = await b.eval("fetch('manifest.webmanifest').then((r) => r.json())");
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.orientation, 'portrait');
  assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
  const icons = manifest.icons.filter((i) => i.type === 'image/png');
  for (const [size, purpose] of [[192, 'any'], [512, 'any'], [512, 'maskable']]) {
    const icon = icons.find((i) => i.sizes === `${size}x${size}` && i.purpose === purpose);
    assert.ok(icon, `a ${purpose} icon of ${size}`);
    const drawn = await b.eval(`fetch(${JSON.stringify(icon.src)}).then((r) => r.blob())
      .then(createImageBitmap).then((i) => [i.width, i.height])`);
    assert.deepEqual(drawn, [size, size], icon.src);
  }
  const apple = await b.eval("document.querySelector('link[rel=apple-touch-icon]').href");
  assert.deepEqual(await b.eval(`fetch(${JSON.stringify(apple)}).then((r) => r.blob())
    .then(createImageBitmap).then((i) => [i.width, i.height])`), [180, 180]);
});

// The files the service worker cached, once it controls the page.
async function cached(page) {
  await page.eval('navigator.serviceWorker.ready.then(() => true)');
  assert.ok(await page.eval(`new Promise((resolve) => navigator.serviceWorker.controller
    ? resolve(true) : navigator.serviceWorker.addEventListener('controllerchange', () => resolve(true)))`));
  return page.eval(`caches.keys().then((keys) => caches.open(keys[0])).then((c) => c.keys())
    .then((asked) => asked.map((r) => new URL(r.url).pathname))`);
}

test('after one visit a reload with the network off is served by the service worker', async () => {
  const files = await cached(b);
  assert.ok(files.includes('/roleta.wasm') && !files.includes('/roleta-scalar.wasm'), files.join());
  await b.setOffline(true);
  const asked = game.server.requests.length;
  await b.reload();
  await b.waitConsole('roleta: first frame');
  await toMainScreen(b);
  await touch(b, 'roleta1/bnt_play');
  await touch(b, 'roleta1/bnt_pause');
  await until(b, 'roleta1/textos', (v) => v.frame >= 2, 'a result page');
  assert.equal(game.server.requests.length, asked, 'nothing reached the server');
  await b.setOffline(false);
});

test('a browser without WebAssembly SIMD plays the build without it, and keeps that one alone', async () => {
  // Only the page's probe for SIMD asks validate(): an older browser's answer.
  const older = await openGame({ initScript: 'WebAssembly.validate = () => false;' });
  try {
    const asked = older.server.requests;
    assert.ok(asked.includes('/roleta-scalar.wasm') && !asked.includes('/roleta.wasm'), asked.join());
    await toMainScreen(older.b);
    await touch(older.b, 'roleta1/bnt_play');
    await touch(older.b, 'roleta1/bnt_pause');
    await until(older.b, 'roleta1/textos', (v) => v.frame >= 2, 'a result page');
    const files = await cached(older.b);
    assert.ok(files.includes('/roleta-scalar.wasm') && files.includes('/roleta-scalar.data'),
      files.join());
    assert.ok(!files.some((f) => /^\/roleta\./.test(f)), files.join());
  } finally {
    await older.close();
  }
});
