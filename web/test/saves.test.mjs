// Saves in the browser: a slot's name typed through the phone's keyboard path (the hidden input)
// and a picture chosen are still there after a reload, and after the page went to the background
// and was killed there, as a phone does to pages it needs the memory of.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { openGame, toMainScreen, touch, until, view } from './game.mjs';

let game;
let b;
before(async () => {
  game = await openGame();
  b = game.b;
});
after(() => game?.close());

const field = (k) => `roletaEdite/edite${k}/txtusuario1_${k}`;
const picture = (k) => `roletaEdite/edite${k}/fts${k}`;
const typingFocused = () => b.eval("document.activeElement === document.getElementById('typing')");

async function openCustomWheel() {
  await toMainScreen(b);
  await touch(b, 'vlt');
  await until(b, 'roletaEdite', (v) => v.shown, 'the custom wheel');
}

// Taps the slot's name, deletes what it shows with the keyboard's delete key and types text.
async function typeName(k, text) {
  const shown = (await view(b, field(k))).text;
  await touch(b, field(k));
  assert.ok(await typingFocused(), 'the keyboard is up');
  assert.equal(await b.eval("document.getElementById('typing').value"), shown);
  for (const _ of Array.from(shown)) await b.key('Backspace');
  await b.type(text);
  assert.equal((await view(b, field(k))).text, text);
}

// Opens the slot's picker and chooses a picture; returns the picture's frame.
async function choosePicture(k, n) {
  const before = (await view(b, picture(k))).frame;
  await touch(b, picture(k));
  await until(b, `roletaEdite/bnt1_${k}`, (v) => v.shown, 'the picker');
  await touch(b, `roletaEdite/bnt1_${k}/bnt${n}s1_${k}`);
  const chosen = await until(b, picture(k), (v) => v.frame !== before, 'the chosen picture');
  await b.waitConsole('roleta: saved');
  return chosen.frame;
}

test('a name typed and a picture chosen are there after a reload', async () => {
  await openCustomWheel();
  await typeName(3, 'Zé 🎉');
  await b.key('Enter');
  assert.ok(!(await typingFocused()), 'the keyboard is down once editing ends');
  await b.waitConsole('roleta: saved');
  const frame = await choosePicture(2, 5);

  await b.reload();
  await b.waitConsole('roleta: first frame');
  await openCustomWheel();
  assert.equal((await view(b, field(3))).text, 'Zé 🎉');
  assert.equal((await view(b, picture(2))).frame, frame);
});

test('a name being typed and a picture chosen are there after the page is hidden and killed', async () => {
  const frame = await choosePicture(6, 9);
  await typeName(4, 'Lia');
  await b.hide();
  await b.waitConsole('roleta: saved');
  await b.kill();

  await b.open();
  await b.waitConsole('roleta: first frame');
  await openCustomWheel();
  assert.equal((await view(b, field(4))).text, 'Lia');
  assert.equal((await view(b, picture(6))).frame, frame);
  assert.equal((await view(b, field(3))).text, 'Zé 🎉', 'the earlier name too');
});
