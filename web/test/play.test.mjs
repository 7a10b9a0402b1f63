// The browser version played as a phone would: touches on the start screen and the wheel, the
// sound after the first touch, keys, the links, the page in the background, the phone turned.
// Screenshots of the main screens go to build/web/shots/ for a person to look at.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { PHONE } from './driver.mjs';
import { SHOTS, Screen, openGame, settled, toMainScreen, touch, until, view } from './game.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let game;
let b;
before(async () => {
  fs.mkdirSync(SHOTS, { recursive: true });
  game = await openGame();
  b = game.b;
});
after(() => game?.close());

// A screenshot once every look in it is painted.
const shot = async (name, on = b) => {
  await settled(on);
  await on.screenshot(path.join(SHOTS, `${name}.png`));
};
const soundState = () => b.eval('Module.SDL2.audioContext.state');

test('the start screen, drawn crisp at the phone\'s pixels; no sound before a touch', async () => {
  await until(b, '/', (v) => v.frame === Screen.Start, 'the start screen');
  assert.deepEqual(await b.eval('[Module.canvas.width, Module.canvas.height]'),
    [PHONE.width * PHONE.scale, PHONE.height * PHONE.scale]);
  assert.equal(await soundState(), 'suspended', 'no sound before a touch, as on a phone');
  await shot('start');
  await toMainScreen(b);
  await shot('main');
});

// The canvas's pixels as one number; on the CPU the page draws on a 2D canvas that keeps them.
const canvasHash = () => b.eval(`(() => {
  const c = Module.canvas, px = new Uint32Array(c.getContext('2d')
    .getImageData(0, 0, c.width, c.height).data.buffer);
  let h = 0;
  for (let i = 0; i < px.length; ++i) h = (Math.imul(h, 31) + px[i]) | 0;
  return h;
})()`);

test('what is shown bit by bit, only where the frame changed, is the frame drawn whole', async () => {
  assert.equal((await b.eval('Module.drawing()')).on, 'cpu', 'headless Chromium has no GPU');
  await settled(b);
  const shown = await canvasHash();
  // Back from the background, the page draws its frame whole.
  await b.hide();
  await b.show();
  await until(b, '/', (v) => v.frame === Screen.Main, 'the main screen');
  await sleep(100);
  await settled(b);
  assert.equal(await canvasHash(), shown);
});

test('a spin and a stop with touches show a result card, with the spin sound heard', async () => {
  // What the game's sound sends out, read beside the speakers.
  await b.eval(`(() => {
    const audio = Module.SDL2.audio, ctx = Module.SDL2.audioContext;
    window.meter = ctx.createAnalyser();
    audio.scriptProcessorNode.connect(window.meter);
    window.loudest = () => {
      const data = new Float32Array(window.meter.fftSize);
      window.meter.getFloatTimeDomainData(data);
      return Math.max(...data.map(Math.abs));
    };
  })()`);
  assert.equal((await view(b, 'roleta1/textos')).frame, 1, 'the idle page before a spin');
  await touch(b, 'roleta1/bnt_play');
  await until(b, 'som2', (v) => v.running, 'the spin sound');
  let loudest = 0;
  for (let i = 0; i < 20 && loudest < 0.01; ++i) {
    await sleep(50);
    loudest = Math.max(loudest, await b.eval('loudest()'));
  }
  assert.ok(loudest >= 0.01, `the spin is heard (peak ${loudest})`);
  await touch(b, 'roleta1/bnt_pause');
  const page = await until(b, 'roleta1/textos', (v) => v.frame >= 2, 'a result page');
  assert.ok(page.frame <= 10, `a result page, not ${page.frame}`);
  await sleep(300);
  await shot('result');
  // Silent, the sound does no work: its audio context waits for the next spin.
  let state = await soundState();
  for (let i = 0; i < 40 && state !== 'suspended'; ++i) {
    await sleep(50);
    state = await soundState();
  }
  assert.equal(state, 'suspended', 'the sound suspended once the spin has faded out');
});

test('keys: space spins and stops, Escape closes the menu', async () => {
  await b.key('Space');
  await until(b, 'roleta1/textos', (v) => v.frame === 1, 'the idle page of a spin');
  await b.key('Space');
  await until(b, 'roleta1/textos', (v) => v.frame >= 2, 'a result page');
  await touch(b, 'MenuMas/voltando');
  await until(b, 'MenuMas', (v) => v.frame === 2, 'the open menu');
  await shot('menu');
  await b.key('Escape');
  await until(b, 'MenuMas', (v) => v.frame === 1, 'the closed menu');
});

test('the rate button opens the store page in a new tab, at the end of the touch', async () => {
  await b.eval(`window.opened = [];
    window.open = (...args) => { opened.push([...args, navigator.userActivation.isActive]); return null; };`);
  await touch(b, 'MenuMas/voltando');
  await until(b, 'MenuMas', (v) => v.frame === 2, 'the open menu');
  await touch(b, 'MenuMas/avale');
  assert.deepEqual(await b.eval('opened'), [[
    'https://play.google.com/store/apps/details?id=com.roleta.party', '_blank',
    'noopener,noreferrer', true]]);
  await touch(b, 'MenuMas/voltando');
  await until(b, 'MenuMas', (v) => v.frame === 1, 'the closed menu');
});

test('one tap a touch: no press made up from the touch as a mouse\'s', async () => {
  // Each press of these turns the game over, so a touch pressed twice would end where it began.
  const cases = [['setas01/prox', 'setas01', 'the mode'], ['MenuMas/voltando', 'MenuMas', 'the menu']];
  for (const [button, viewPath, what] of cases) {
    const before = (await view(b, viewPath)).frame;
    for (const want of [before === 1 ? 2 : 1, before]) {
      await touch(b, button);
      await sleep(300);
      assert.equal((await view(b, viewPath)).frame, want, `${what} after one touch`);
    }
  }
});

test('in the background the game stands still, and goes on when it is back', async () => {
  await touch(b, 'roleta1/bnt_play');
  await until(b, 'som2', (v) => v.running, 'a spin');
  await b.hide();
  const turns = await b.eval('(async () => { const a = Module.describe("roleta1/rol1").rotation; '
    + 'await new Promise((r) => setTimeout(r, 400)); return [a, Module.describe("roleta1/rol1").rotation]; })()');
  assert.equal(turns[0], turns[1], 'nothing moves while hidden');
  await b.show();
  await until(b, 'roleta1/rol1', (v) => v.rotation !== turns[1], 'the wheel turning again');
  await touch(b, 'roleta1/bnt_pause');
  await until(b, 'som2', (v) => !v.running, 'the wheel stopped');
});

test('the phone turned: the stage letterboxed into the landscape page, touches still on target', async () => {
  await b.viewport(PHONE.height, PHONE.width);
  await until(b, 'roleta1/bnt_play', (v) => v.x > PHONE.width / 2, 'the stage re-fitted');
  assert.deepEqual(await b.eval('[Module.canvas.width, Module.canvas.height]'),
    [PHONE.height * PHONE.scale, PHONE.width * PHONE.scale]);
  await sleep(200);
  await shot('main-landscape');
  await touch(b, 'vlt');
  await until(b, 'roletaEdite', (v) => v.shown, 'the custom wheel');
  await sleep(300);
  await shot('custom-landscape');
  await b.viewport(PHONE.width, PHONE.height);
  await sleep(300);
  await shot('custom');
});

test('at rest the page runs no frame; a caret blinking draws only its blinks', async () => {
  const drawing = () => b.eval('Module.drawing()');
  const rested = async () => {
    const t0 = Date.now();
    while (!(await drawing()).resting) {
      if (Date.now() - t0 > 2000) throw new Error('the page did not come to rest');
      await sleep(30);
    }
  };
  await rested();
  const resting = await drawing();
  await sleep(600);
  assert.equal((await drawing()).loops, resting.loops, 'no frame runs on the custom wheel at rest');

  const field = 'roletaEdite/edite1/txtusuario1_1';
  await touch(b, field);
  const before = await drawing();
  const blinks = await b.eval(`(async () => {
    let rested = false;
    for (let i = 0; i < 30; ++i) {
      rested = rested || Module.drawing().resting;
      await new Promise((r) => setTimeout(r, 50));
    }
    return rested;
  })()`);
  const after = await drawing();
  // Twice a second over 1.5 s: at least two frames, each drawn in a tick or two of waking.
  assert.ok(after.frames - before.frames >= 2, `the caret blinks (${after.frames - before.frames} frames)`);
  assert.ok(blinks, 'the page rests between blinks');
  const loops = after.loops - before.loops;
  assert.ok(loops < 30, `only the blinks wake the page (${loops} frames run in 1.5 s)`);
  await b.key('Enter');
  await rested();
});

test('the player\'s languages choose the texts: English after Portuguese', async () => {
  assert.equal((await view(b, 'roletaEdite/edite1/txtusuario1_1')).text, 'Jogador 1');
  const english = await openGame({ languages: 'en-GB,en' });
  const e = english.b;
  try {
    await until(e, '/', (v) => v.frame === Screen.Start, 'the start screen');
    await shot('en-start', e);
    await toMainScreen(e);
    assert.equal((await view(e, 'roletaEdite/edite1/txtusuario1_1')).text, 'Player 1');
    await shot('en-main', e);
    await touch(e, 'MenuMas/voltando');
    await until(e, 'MenuMas', (v) => v.frame === 2, 'the open menu');
    await shot('en-menu', e);
    await touch(e, 'MenuMas/voltando');
    await until(e, 'MenuMas', (v) => v.frame === 1, 'the closed menu');
    await touch(e, 'vlt');
    await until(e, 'roletaEdite', (v) => v.shown, 'the custom wheel');
    await shot('en-custom', e);
  } finally {
    await english.close();
  }
});

test('through SDL\'s renderer, as on a phone\'s GPU: the start screen drawn, a touch to the main screen', async () => {
  // Headless Chromium's WebGL runs on the CPU, so the page draws there unless asked.
  const gpu = await openGame({ page: '?draw=gpu' });
  try {
    assert.equal((await gpu.b.eval('Module.drawing()')).on, 'gpu');
    await until(gpu.b, '/', (v) => v.frame === Screen.Start, 'the start screen');
    await settled(gpu.b);
    await toMainScreen(gpu.b);
    await settled(gpu.b);
    await gpu.b.screenshot(path.join(SHOTS, 'main-gpu.png'));
  } finally {
    await gpu.close();
  }
});
