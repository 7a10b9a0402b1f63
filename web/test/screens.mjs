// Screenshots of every screen, in each language asked for, at a phone's size, for a person to
// look at: the start screen, the main screen, the wheel spinning, a result card, the menu and its
// privacy note, the custom wheel and its picture picker, the party mode, the gift box's offer and
// the gift, the full-screen advert a second gift brings, and the page turned. They go to
// build/web/shots/screens/LANG-NAME.png, each once its picture settled (the spinning wheel's
// at full speed).
//
//   node web/test/screens.mjs [--size WxH[@SCALE]] [--landscape] [LANGUAGES ...]
//
// By default a 390 x 844 phone at 3 pixels a point, in pt-BR and en. --size takes another page
// (360x640@3, a small phone; 768x1024@2, a tablet), whose shots are named LANG-WxH-NAME.png;
// --landscape takes the whole visit with the page turned, LANG-WxH-landscape-NAME.png.
import fs from 'node:fs';
import path from 'node:path';

import { PHONE } from './driver.mjs';
import { SHOTS, Screen, openGame, settled, toMainScreen, touch, until, view } from './game.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const out = path.join(SHOTS, 'screens');
fs.mkdirSync(out, { recursive: true });

const args = process.argv.slice(2);
let page = { ...PHONE };
let named = '';
let landscape = false;
const languages = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--landscape') {
    landscape = true;
  } else if (args[i] === '--size') {
    const m = /^(\d+)x(\d+)(?:@(\d+(?:\.\d+)?))?$/.exec(args[++i] ?? '');
    if (!m) throw new Error('--size takes WxH or WxH@SCALE');
    page = { width: Number(m[1]), height: Number(m[2]), scale: Number(m[3] ?? PHONE.scale) };
    named = `${page.width}x${page.height}-`;
  } else {
    languages.push(args[i]);
  }
}
if (landscape) named += 'landscape-';

async function screens(language) {
  const game = await openGame({ languages: language });
  const b = game.b;
  const [w, h] = landscape ? [page.height, page.width] : [page.width, page.height];
  await b.viewport(w, h, page.scale);
  const shot = async (name) => {
    await settled(b);
    const file = `${language}-${named}${name}.png`;
    await b.screenshot(path.join(out, file));
    console.log(file);
  };
  // A finger on a point of the stage (720 x 1280, letterboxed in the page).
  const tapStage = async (sx, sy) => {
    const [x, y] = await b.eval(`(() => {
      const k = Math.min(innerWidth / 720, innerHeight / 1280);
      return [innerWidth / 2 + (${sx} - 360) * k, innerHeight / 2 + (${sy} - 640) * k];
    })()`);
    await b.tap(x, y);
  };
  const menu = async (frame) => {
    await touch(b, 'MenuMas/voltando');
    await until(b, 'MenuMas', (v) => v.frame === frame, 'the menu');
  };
  try {
    await until(b, '/', (v) => v.frame === Screen.Start, 'the start screen');
    await shot('start');
    await toMainScreen(b);
    await shot('main');
    await touch(b, 'roleta1/bnt_play');
    // At full speed the face is smeared; the picture never settles while it turns.
    await sleep(4000);
    const spinning = `${language}-${named}spinning.png`;
    await b.screenshot(path.join(out, spinning));
    console.log(spinning);
    await touch(b, 'roleta1/bnt_pause');
    await until(b, 'roleta1/textos', (v) => v.frame >= 2, 'a result page');
    await sleep(300);
    await shot('result');
    await menu(2);
    await shot('menu');
    await touch(b, 'MenuMas/privacidade');
    await until(b, 'MenuMas/aviso', (v) => v.shown, 'the privacy note');
    await shot('privacy');
    await touch(b, 'MenuMas/aviso');
    await menu(1);
    await touch(b, 'vlt');
    await until(b, 'roletaEdite', (v) => v.shown, 'the custom wheel');
    await shot('custom');
    await touch(b, 'roletaEdite/edite1/fts1');
    await sleep(300);
    await shot('picker');
    await tapStage(15, 1227);  // outside the grid, on the stage
    await sleep(300);
    await touch(b, 'roletaEdite/setaEdite');
    await until(b, 'roletaEdite', (v) => !v.shown, 'the custom wheel closed');
    await touch(b, 'setas01/prox');
    await until(b, 'setas01', (v) => v.frame === 2, 'the party mode');
    await shot('party');
    // Party spins until the gift box comes; its gift taken a second time brings the full-screen
    // advert, which the first one asked to load.
    const partySpins = async () => {
      for (let i = 0; i < 40 && (await view(b, 'presente')).frame < 8; ++i) {
        await touch(b, 'roleta1/bnt_play2');
        await sleep(400);
        await touch(b, 'roleta1/bnt_pause2');
        await until(b, 'som2', (v) => !v.running, 'the wheel stopped');
        await sleep(200);
      }
      if ((await view(b, 'presente')).frame >= 8) return true;
      console.log(`${language}: no gift box in 40 party spins`);
      return false;
    };
    const takeGift = async (offerShot) => {
      await touch(b, 'presente/preExit');
      await until(b, 'presente', (v) => v.frame === 14, 'the gift offer');
      if (offerShot) await shot('gift-offer');
      await touch(b, 'presente/anuncio1');
      await until(b, 'presente', (v) => v.frame === 15, 'the gift');
      await sleep(300);
    };
    if (await partySpins()) {
      await shot('gift-box');
      await takeGift(true);
      await shot('gift');
      await touch(b, 'presente/preExit2');
      await until(b, 'presente', (v) => v.frame === 1, 'the gift closed');
      if (await partySpins()) {
        await takeGift(false);
        await shot('advert');
        // Its close button, at its place on the stage (draw/house_ads.hpp), as a player finds it.
        await tapStage(650, 230);
        await sleep(300);
        await shot('advert-closed');
      }
    }
    await b.viewport(h, w, page.scale);
    await shot(landscape ? 'portrait' : 'landscape');
  } finally {
    await game.close();
  }
}

for (const language of languages.length ? languages : ['pt-BR', 'en']) {
  await screens(language);
}
