// What the browser version's tests share: the built site, served as `./run web` serves it
// (web/serve.mjs), a phone's browser on it (web/test/driver.mjs), and the game's views found by
// their paths (app/elements.hpp), so a test touches the page where a player would.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { serve } from '../serve.mjs';
import { Browser } from './driver.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The site web/build.sh made; ./test builds it before the tests run.
export const SITE = process.env.ROLETA_WEB_SITE || path.join(repo, 'build/web/site');
// Screenshots of the main screens, for a person to look at.
export const SHOTS = process.env.ROLETA_WEB_SHOTS || path.join(repo, 'build/web/shots');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const WAIT_MS = Number(process.env.ROLETA_WEB_TIMEOUT_MS || 30000);

export function siteBuilt() {
  return fs.existsSync(path.join(SITE, 'roleta.wasm'));
}

// The game in a fresh phone browser, started and drawn. The browser's profile (its saves, its
// caches, its service worker) lasts until close().
// `page` may ask for a drawing (web/page.hpp): '?draw=cpu' or '?draw=gpu'; `initScript` runs in
// the page before its own scripts.
export async function openGame({ languages = 'pt-BR,pt', autoplay = false, page = '',
                                 initScript = null } = {}) {
  const server = await serve(SITE);
  let b;
  try {
    b = await Browser.launch({ url: new URL(page, server.url).href, server, languages, autoplay,
                               initScript });
    await b.waitConsole('roleta: first frame');
  } catch (e) {
    await b?.close();
    await server.close();
    throw e;
  }
  return {
    b,
    server,
    close: async () => {
      await b.close();
      await server.close();
    },
  };
}

// A view's frame, frames, running, shown, text (a text field's) and centre on the page.
export function view(b, viewPath) {
  return b.eval(`Module.describe(${JSON.stringify(viewPath)})`);
}

// Polls until check(value of the view) holds; returns the view.
export async function until(b, viewPath, check, what) {
  const t0 = Date.now();
  for (;;) {
    const v = await view(b, viewPath);
    if (v && check(v)) return v;
    if (Date.now() - t0 > WAIT_MS) {
      throw new Error(`${viewPath}: ${what} not within ${WAIT_MS} ms (${JSON.stringify(v)})`);
    }
    await sleep(30);
  }
}

// Waits until the picture is all there is to draw: every look painted, nothing moving, and
// drawn at the page's size (a page resized, the game sees it at its next frame).
export async function settled(b) {
  const t0 = Date.now();
  const drawn = `(() => {
    const d = Module.drawing(), c = Module.canvas;
    return d.settled && d.size[0] === c.width && d.size[1] === c.height
      && c.width === Math.round(innerWidth * devicePixelRatio)
      && c.height === Math.round(innerHeight * devicePixelRatio);
  })()`;
  while (!(await b.eval(drawn))) {
    if (Date.now() - t0 > WAIT_MS) throw new Error(`the picture not settled within ${WAIT_MS} ms`);
    await sleep(30);
  }
}

// A finger on the centre of the view.
export async function touch(b, viewPath) {
  const v = await view(b, viewPath);
  if (!v) throw new Error(`no view at ${viewPath}`);
  await b.tap(v.x, v.y);
  return v;
}

// The root's screens (app/facts.hpp): preloader, start, main.
export const Screen = { Preloader: 1, Start: 2, Main: 3 };

// From a fresh start to the main screen, through the start screen's play button.
export async function toMainScreen(b) {
  await until(b, '/', (v) => v.frame === Screen.Start, 'the start screen');
  await touch(b, 'inicio');
  await until(b, '/', (v) => v.frame === Screen.Main, 'the main screen');
}
