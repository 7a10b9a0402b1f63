// Screenshots of every screen, in each language asked for, at a phone's size, for a person to
// look at: the start screen, the main screen, a result card, the menu and its privacy note, the
// custom wheel and its picture picker, the party mode, the gift box's offer and the gift, and the
// page turned. They go to build/web/shots/screens/LANG-NAME.png, each once its picture settled.
//
//   node web/test/screens.mjs [LANGUAGES ...]        (default: pt-BR en)
import fs from 'node:fs';
import path from 'node:path';

import { PHONE } from './driver.mjs';
import { SHOTS, Screen, openGame, settled, toMainScreen, touch, until, view } from './game.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const out = path.join(SHOTS, 'screens');
fs.mkdirSync(out, { recursive: true });

async function screens(language) {
  const game = await openGame({ languages: language });
  const b = game.b;
  const shot = async (name) => {
    await settled(b);
    await b.screenshot(path.join(out, `${language}-${name}.png`));
    console.log(`${language}-${name}.png`);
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
    await sleep(700);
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
    await b.tap(8, 740);  // outside the grid, on the stage
    await sleep(300);
    await touch(b, 'roletaEdite/setaEdite');
    await until(b, 'roletaEdite', (v) => !v.shown, 'the custom wheel closed');
    await touch(b, 'setas01/prox');
    await until(b, 'setas01', (v) => v.frame === 2, 'the party mode');
    await shot('party');
    // Party spins until the gift box comes.
    for (let i = 0; i < 40 && (await view(b, 'presente')).frame < 8; ++i) {
      await touch(b, 'roleta1/bnt_play2');
      await sleep(400);
      await touch(b, 'roleta1/bnt_pause2');
      await until(b, 'som2', (v) => !v.running, 'the wheel stopped');
      await sleep(200);
    }
    if ((await view(b, 'presente')).frame >= 8) {
      await shot('gift-box');
      await touch(b, 'presente/preExit');
      await until(b, 'presente', (v) => v.frame === 14, 'the gift offer');
      await shot('gift-offer');
      await touch(b, 'presente/anuncio1');
      await until(b, 'presente', (v) => v.frame === 15, 'the gift');
      await sleep(300);
      await shot('gift');
    } else {
      console.log(`${language}: no gift box in 40 party spins`);
    }
    await b.viewport(PHONE.height, PHONE.width);
    await sleep(1000);  // the page's resize reaches the game on a later frame
    await shot('landscape');
  } finally {
    await game.close();
  }
}

for (const language of process.argv.slice(2).length ? process.argv.slice(2) : ['pt-BR', 'en']) {
  await screens(language);
}
