// The browser version's download and start, against the bare SDL2 page (bench/bare_sdl_web.cpp)
// measured in the same run, on the same server (web/serve.mjs, compressed) and the same headless
// phone browser (web/test/driver.mjs). For each page, several first visits, each on a fresh
// browser profile: the bytes that went over the network until the page was done with it (for the
// game: its service worker installed and every file cached), and the time from the page opening
// to its first drawn frame and, for the game, to its first picture with every look painted in it
// (the start screen whole: the bare page's one frame is whole at once); then, for the game, a
// second visit, from the service worker's cache. Last, the time the game's page keeps the
// browser's main thread busy over 10 s each: idle on the main screen, spinning, and idle on that
// spin's result (drawing on the CPU, as headless Chromium has no GPU), with WebAssembly SIMD and
// then, in the build an older browser gets, without it; and the frames a second the page draws
// spinning on a CPU slowed five times, a slow phone's pace, with SIMD and without; and the
// page's WebAssembly memory after a visit through both modes, the menu and the custom wheel,
// drawing on the CPU and then through WebGL as on a phone with a GPU.
// The goals: at most 2 MB for a first visit, a first frame within 1.5 s.
//
//   node bench/web_figures.mjs [BUILD_DIR] [--visits N]      (BUILD_DIR: build/web)
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { serve } from '../web/serve.mjs';
import { Browser } from '../web/test/driver.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const visitsAt = args.indexOf('--visits');
const visits = visitsAt >= 0 ? Number(args.splice(visitsAt, 2)[1]) : 5;
const build = path.resolve(args[0] || path.join(repo, 'build/web'));
const GOAL_BYTES = 2e6;
const GOAL_MS = 1500;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const atMs = (line) => Number(/ at (\d+) ms/.exec(line)[1]);

// The page's probe for a GPU told yes, as on a phone: headless Chromium's WebGL, drawn on the
// CPU, taken for a GPU's (it asks for no performance caveat and reads the renderer's name).
const AS_IF_GPU = `(() => {
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, options) {
    return getContext.call(this, kind, { ...options, failIfMajorPerformanceCaveat: false });
  };
  const getParameter = WebGLRenderingContext.prototype.getParameter;
  WebGLRenderingContext.prototype.getParameter = function (name) {
    const value = getParameter.call(this, name);
    return typeof value === 'string' && /swiftshader|software/i.test(value) ? 'a GPU' : value;
  };
})();`;

// One first visit; for the game also a second one, in the same profile.
async function visit(folder, { game }) {
  const server = await serve(folder);
  const b = await Browser.launch({ url: server.url, server });
  try {
    const first = atMs(await b.waitConsole('first frame at'));
    const whole = game ? atMs(await b.waitConsole('drawn whole at')) : first;
    if (game) {
      await b.eval(`navigator.serviceWorker.ready.then(() => new Promise((resolve) =>
        navigator.serviceWorker.controller ? resolve()
          : navigator.serviceWorker.addEventListener('controllerchange', resolve)))`);
    }
    await new Promise((r) => setTimeout(r, 300));  // what the page still asks for, comes
    const bytes = server.bytesSent;
    let again = null;
    if (game) {
      await b.reload();
      again = atMs(await b.waitConsole('drawn whole at'));
    }
    return { first, whole, bytes, again };
  } finally {
    await b.close();
    await server.close();
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The game's page in a fresh browser, drawn whole, for work(b, tap) to measure; closed after.
async function withGame(folder, initScript, work) {
  const server = await serve(folder);
  const b = await Browser.launch({ url: server.url, server, initScript });
  const tap = async (viewPath) => {
    const v = await b.eval(`Module.describe(${JSON.stringify(viewPath)})`);
    await b.tap(v.x, v.y);
  };
  try {
    await b.waitConsole('drawn whole at');
    return await work(b, tap);
  } finally {
    await b.close();
    await server.close();
  }
}

// The page's main thread through the browser's own count of the time its tasks ran.
function mainThreadBusy(folder, initScript = null) {
  return withGame(folder, initScript, async (b, tap) => {
    const taskSeconds = async () => {
      const { metrics } = await b.send('Performance.getMetrics');
      const at = (name) => metrics.find((m) => m.name === name).value;
      return { task: at('TaskDuration'), at: at('Timestamp') };
    };
    const over = async (ms) => {
      const a = await taskSeconds();
      await sleep(ms);
      const z = await taskSeconds();
      return (z.task - a.task) / (z.at - a.at);
    };
    await b.send('Performance.enable');
    await tap('inicio');
    await sleep(3000);
    const idle = await over(10000);
    await tap('roleta1/bnt_play');
    await sleep(1000);
    const spinning = await over(10000);
    await tap('roleta1/bnt_pause');
    await sleep(6000);
    const after = await over(10000);
    return { idle, spinning, after };
  });
}

// Frames the page draws a second while the wheel spins, 5 s, on the browser's CPU slowed
// `rate` times, as a slow phone's is.
function framesAtPace(folder, rate, initScript = null) {
  return withGame(folder, initScript, async (b, tap) => {
    await b.send('Emulation.setCPUThrottlingRate', { rate });
    await tap('inicio');
    await sleep(3000);
    await tap('roleta1/bnt_play');
    await sleep(1000);
    const drawn = async () => ({ frames: (await b.eval('Module.drawing()')).frames, at: Date.now() });
    const a = await drawn();
    await sleep(5000);
    const z = await drawn();
    return (z.frames - a.frames) / ((z.at - a.at) / 1000);
  });
}

// The page's WebAssembly memory, which grows and never gives back, after a visit: the main
// screen, spins in both modes, the menu and the custom wheel spun; against the bare page's.
// Drawn on the CPU, or, asGpu, through WebGL.
function memoryAfterVisit(folder, asGpu = false) {
  return withGame(folder, asGpu ? AS_IF_GPU : null, async (b, tap) => {
    const way = asGpu ? 'GPU' : 'CPU';
    if (!b.lines.some((line) => line.includes(`drawing on the ${way}`)))
      throw new Error(`the page did not draw on the ${way}`);
    const steps = [['inicio', 2000]];
    for (let i = 0; i < 2; ++i) steps.push(['roleta1/bnt_play', 1500], ['roleta1/bnt_pause', 4000]);
    steps.push(['setas01/prox', 1500], ['roleta1/bnt_play2', 1500], ['roleta1/bnt_pause2', 4000],
      ['setas01/prox', 1000], ['MenuMas/voltando', 1500], ['MenuMas/voltando', 1000], ['vlt', 2000],
      ['roletaEdite/playEdite', 1500], ['roletaEdite/pauseEdite', 3000]);
    for (const [view, ms] of steps) {
      await tap(view);
      await sleep(ms);
    }
    return b.eval('HEAPU8.buffer.byteLength');
  });
}

async function bareMemory(folder) {
  const server = await serve(folder);
  const b = await Browser.launch({ url: server.url, server });
  try {
    await b.waitConsole('first frame at');
    return await b.eval('HEAPU8.buffer.byteLength');
  } finally {
    await b.close();
    await server.close();
  }
}

const runs = { game: [], bare: [] };
for (let i = 0; i < visits; ++i) {
  // Side by side in time, so a busy moment of the machine weighs on both.
  runs.bare.push(await visit(path.join(build, 'bare'), { game: false }));
  runs.game.push(await visit(path.join(build, 'site'), { game: true }));
}
const figure = (kind, key) => median(runs[kind].map((r) => r[key]));
const rows = [
  ['first visit, transferred', (n) => `${(n / 1e6).toFixed(2)} MB`, 'bytes'],
  ['first visit, first frame', (n) => `${n} ms`, 'first'],
  ['first visit, drawn whole', (n) => `${n} ms`, 'whole'],
];
console.log(`The browser version against the bare SDL2 page, median of ${visits} first visits each,`);
console.log('served compressed on 127.0.0.1 to headless Chromium at 390 x 844, 3 pixels a point:');
for (const [label, show, key] of rows) {
  const g = figure('game', key);
  const b = figure('bare', key);
  console.log(`  ${label.padEnd(26)} game ${show(g).padStart(9)}, bare page ${show(b).padStart(9)}:`
    + ` ${(g / b).toFixed(2)} times`);
}
const again = figure('game', 'again');
console.log(`  second visit, drawn whole  game ${`${again} ms`.padStart(9)}, from the service worker:`
  + ` ${(again / figure('game', 'whole')).toFixed(2)} of the first visit's`);
const bytes = figure('game', 'bytes');
const first = figure('game', 'whole');
const busy = await mainThreadBusy(path.join(build, 'site'));
// The page's probe for WebAssembly SIMD told no, as an older browser would.
const NO_SIMD = 'WebAssembly.validate = () => false;';
const scalar = await mainThreadBusy(path.join(build, 'site'), NO_SIMD);
console.log('the main thread busy over 10 s (task seconds a second), in one more visit:');
for (const [label, key] of [['main screen idle', 'idle'], ['spinning', 'spinning'],
  ['idle on the spin\'s result', 'after']]) {
  console.log(`  ${label.padEnd(26)} ${busy[key].toFixed(4).padStart(7)}:`
    + ` ${(busy[key] / busy.spinning).toPrecision(2)} times spinning`);
}
console.log(`  spinning, without SIMD      ${scalar.spinning.toFixed(4).padStart(7)}: the build with it`
  + ` ${(busy.spinning / scalar.spinning).toPrecision(2)} times this (idle`
  + ` ${scalar.idle.toFixed(4)}, on the result ${scalar.after.toFixed(4)})`);
const PACE = 5;
const paced = await framesAtPace(path.join(build, 'site'), PACE);
const pacedScalar = await framesAtPace(path.join(build, 'site'), PACE, NO_SIMD);
console.log(`spinning on a CPU slowed ${PACE} times: ${paced.toFixed(1)} frames a second,`
  + ` ${pacedScalar.toFixed(1)} without SIMD`);
const memory = await memoryAfterVisit(path.join(build, 'site'));
const gpuMemory = await memoryAfterVisit(path.join(build, 'site'), true);
const bareHeap = await bareMemory(path.join(build, 'bare'));
const mib = (n) => `${(n / 1048576).toFixed(1)} MiB`;
console.log('WebAssembly memory after a visit (both modes, the menu, the custom wheel),'
  + ` bare page ${mib(bareHeap)}:`);
console.log(`  drawing on the CPU        ${mib(memory).padStart(9)}: ${(memory / bareHeap).toFixed(2)} times`);
console.log(`  drawing through WebGL     ${mib(gpuMemory).padStart(9)}:`
  + ` ${(gpuMemory / bareHeap).toFixed(2)} times`);
console.log(`goals: transferred ${(bytes / GOAL_BYTES).toFixed(2)} of 2 MB, drawn whole`
  + ` ${(first / GOAL_MS).toFixed(2)} of 1.5 s: ${bytes <= GOAL_BYTES && first <= GOAL_MS ? 'met' : 'NOT met'}`);
