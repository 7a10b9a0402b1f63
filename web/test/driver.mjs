// Drives the machine's headless Chromium over the DevTools protocol, for the browser version's
// tests: one page at a phone's size (390 x 844 CSS pixels, 3 device pixels each) with touch, and
// the things a player's phone does to it: taps, typing, keys, reloads, the network going away,
// the page going to the background, the page killed and opened again on the same profile.
//
// The protocol runs over a pipe (--remote-debugging-pipe), so no port is opened and no WebSocket
// library is needed. The browser is never downloaded: ROLETA_CHROMIUM names it, else `chromium`
// (or `chromium-browser`) on PATH.
//
// As a program it runs a script, one command a line, like the game's own script runner:
//
//   node web/test/driver.mjs (--root DIR | --url URL) [--page PATH] [--log FILE] [--autoplay]
//                            [SCRIPT | -]
//
// Sound waits for the first touch, as on a phone, unless --autoplay.
// Each printing command writes one JSON line to standard output. A failing command prints
// `script:LINE: what is wrong` on standard error and exits 1 (2 for a line that cannot be read);
// the console lines seen so far go to --log FILE, and the last of them to standard error.
// Commands (coordinates are CSS pixels of the viewport):
//   tap X Y               a one-finger touch, pressed and released
//   type TEXT             text committed into the focused element, as a phone keyboard does
//   key NAME              Enter (or Return), Backspace, Escape, Tab, Space, ArrowLeft ... ArrowDown
//   wait-console TEXT     waits for a console line containing TEXT, after the last one waited for;
//                         prints {"console": line}; /RE/ matches a regular expression
//   wait MS               lets MS milliseconds pass
//   eval JS               prints {"eval": value} (promises are awaited)
//   screenshot FILE       a PNG of the viewport at device pixels; prints {"screenshot", "width", "height"}
//   reload                reloads the page, as the browser's reload button (caches kept)
//   offline on|off        the network gone or back (the served folder refuses too)
//   viewport W H [SCALE]  a new viewport size, as a phone turning or a window resizing
//   hide / show           the page goes to the background / comes back (visibilitychange)
//   kill                  ends the page's renderer at once: no unload handler runs
//   open                  opens the page again in a new tab of the same profile
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

export const PHONE = { width: 390, height: 844, scale: 3 };
const TIMEOUT_MS = Number(process.env.ROLETA_WEB_TIMEOUT_MS || 30000);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function findChromium() {
  if (process.env.ROLETA_CHROMIUM) return process.env.ROLETA_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error('no Chromium found: install Debian\'s chromium or set ROLETA_CHROMIUM');
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.css': 'text/css', '.ttf': 'font/ttf',
  '.otf': 'font/otf', '.wav': 'audio/wav', '.ogg': 'audio/ogg', '.data': 'application/octet-stream',
};

// A folder served on 127.0.0.1 (a secure context, so service workers run); while offline it
// drops every connection, as a dead network would.
export async function serveFolder(root) {
  const base = path.resolve(root);
  const state = { offline: false, requests: [] };
  const server = http.createServer((req, res) => {
    if (state.offline) return req.socket.destroy();
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = path.join(base, rel);
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    if (rel.endsWith('/')) file = path.join(file, 'index.html');
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404).end();
        return;
      }
      state.requests.push(rel);
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size, 'Cache-Control': 'no-cache',
      });
      fs.createReadStream(file).pipe(res);
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  state.url = `http://127.0.0.1:${server.address().port}/`;
  state.close = () => new Promise((r) => { server.closeAllConnections(); server.close(r); });
  return state;
}

const KEYS = {
  Enter: { code: 'Enter', keyCode: 13, text: '\r' },
  Backspace: { code: 'Backspace', keyCode: 8 },
  Escape: { code: 'Escape', keyCode: 27 },
  Tab: { code: 'Tab', keyCode: 9 },
  Space: { key: ' ', code: 'Space', keyCode: 32, text: ' ' },
  ArrowLeft: { code: 'ArrowLeft', keyCode: 37 },
  ArrowUp: { code: 'ArrowUp', keyCode: 38 },
  ArrowRight: { code: 'ArrowRight', keyCode: 39 },
  ArrowDown: { code: 'ArrowDown', keyCode: 40 },
};
KEYS.Return = KEYS.Enter;

// Headless Chromium with one page. Console lines of every page opened are kept in `lines`.
export class Browser {
  // autoplay lifts the phone's rule that sound starts only after the player touches the page.
  // languages, such as 'pt-BR,en', are the player's preferred languages (navigator.languages).
  // initScript runs in every page before the page's own scripts (a browser made older).
  static async launch({ url, width = PHONE.width, height = PHONE.height, scale = PHONE.scale,
                        chromium = findChromium(), server = null, autoplay = false,
                        languages = null, initScript = null } = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'roleta-chromium-'));
    const args = [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--no-default-browser-check',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-extensions', '--mute-audio',
      ...(autoplay ? ['--autoplay-policy=no-user-gesture-required'] : []),
      ...(languages ? [`--accept-lang=${languages}`] : []),
      `--user-data-dir=${profile}`, '--remote-debugging-pipe',
      // The sandbox cannot start as root; anyone else keeps it.
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
      'about:blank',
    ];
    const proc = spawn(chromium, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const b = new Browser(proc, profile, url, { width, height, scale }, server, initScript);
    try {
      await b.open();
    } catch (e) {
      await b.close();
      throw e;
    }
    return b;
  }

  lines = [];
  offline = false;
  #cursor = 0;
  #nextId = 1;
  #pending = new Map();
  #waiters = [];
  #stderr = '';
  #session = null;
  #target = null;

  constructor(proc, profile, url, view, server, initScript) {
    Object.assign(this, { proc, profile, url, view, server, initScript });
    proc.stderr.on('data', (d) => { this.#stderr = (this.#stderr + d).slice(-4000); });
    let buf = '';
    proc.stdio[4].on('data', (chunk) => {
      buf += chunk;
      for (let end; (end = buf.indexOf('\0')) >= 0; buf = buf.slice(end + 1)) {
        this.#receive(JSON.parse(buf.slice(0, end)));
      }
    });
    proc.stdio[3].on('error', () => {});
    this.exited = new Promise((r) => proc.on('exit', r)).then(() => {
      for (const p of this.#pending.values()) p.reject(new Error(`chromium ended: ${this.#stderr}`));
      this.#pending.clear();
    });
  }

  #receive(msg) {
    if (msg.id !== undefined) {
      const p = this.#pending.get(msg.id);
      if (!p) return;
      this.#pending.delete(msg.id);
      if (msg.error) p.reject(new Error(`${p.method}: ${msg.error.message}`));
      else p.resolve(msg.result);
      return;
    }
    if (msg.sessionId !== this.#session) return;
    const { method, params } = msg;
    if (method === 'Runtime.consoleAPICalled') {
      this.lines.push(params.args.map((a) => a.value ?? a.description ?? '').join(' '));
    } else if (method === 'Runtime.exceptionThrown') {
      const d = params.exceptionDetails;
      this.lines.push(`[exception] ${d.exception?.description ?? d.text}`);
    } else if (method === 'Log.entryAdded') {
      this.lines.push(`[${params.entry.level}] ${params.entry.text}`);
    }
    const ready = this.#waiters.filter((w) => w.method === method);
    this.#waiters = this.#waiters.filter((w) => w.method !== method);
    for (const w of ready) w.resolve(params);
  }

  send(method, params = {}, session = this.#session) {
    if (session === null && !/^(Target|Browser)\./.test(method)) {
      return Promise.reject(new Error('no page is open (it was killed): open it again'));
    }
    return new Promise((resolve, reject) => {
      const id = this.#nextId++;
      this.#pending.set(id, { resolve, reject, method });
      const msg = { id, method, params, ...(session ? { sessionId: session } : {}) };
      this.proc.stdio[3].write(JSON.stringify(msg) + '\0');
    });
  }

  // The next event of this name on the page; waits at most TIMEOUT_MS.
  #next(method) {
    let timer;
    return Promise.race([
      new Promise((resolve) => this.#waiters.push({ method, resolve })),
      new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`no ${method} within ${TIMEOUT_MS} ms`)), TIMEOUT_MS);
      }),
    ]).finally(() => clearTimeout(timer));
  }

  // Runs start (a navigation or a reload) and waits for the page's load event.
  async #load(start) {
    const loaded = this.#next('Page.loadEventFired');
    const result = await start();
    if (result?.errorText) throw new Error(`${this.url}: ${result.errorText}`);
    await loaded;
  }

  #applyView() {
    const { width, height, scale } = this.view;
    return this.send('Emulation.setDeviceMetricsOverride', {
      width, height, deviceScaleFactor: scale, mobile: true,
      screenOrientation: width > height ? { type: 'landscapePrimary', angle: 90 }
                                        : { type: 'portraitPrimary', angle: 0 },
    });
  }

  #applyOffline() {
    if (this.server) this.server.offline = this.offline;
    return this.send('Network.emulateNetworkConditions', {
      offline: this.offline, latency: 0, downloadThroughput: -1, uploadThroughput: -1,
    });
  }

  // A new tab on the page, in the same profile (so its storage is kept).
  async open() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' }, null);
    this.#target = targetId;
    this.#session = (await this.send('Target.attachToTarget', { targetId, flatten: true }, null)).sessionId;
    await Promise.all(['Runtime', 'Log', 'Page', 'Network'].map((d) => this.send(`${d}.enable`)));
    await this.#applyView();
    await this.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    if (this.initScript) {
      await this.send('Page.addScriptToEvaluateOnNewDocument', { source: this.initScript });
    }
    if (this.offline) await this.#applyOffline();
    await this.#load(() => this.send('Page.navigate', { url: this.url }));
  }

  reload() {
    return this.#load(() => this.send('Page.reload'));
  }

  // The renderer ends at once, as when the phone's system kills a page: no unload handler runs.
  async kill() {
    const crashed = this.#next('Inspector.targetCrashed');
    this.send('Page.crash').catch(() => {});  // answered by the crash, not by a reply
    await crashed;
    await this.send('Target.closeTarget', { targetId: this.#target }, null).catch(() => {});
    this.#session = this.#target = null;
  }

  async tap(x, y) {
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    await sleep(50);
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  async type(text) {
    await this.send('Input.insertText', { text });
  }

  async key(name) {
    const k = KEYS[name];
    if (!k) throw new Error(`unknown key ${name} (one of ${Object.keys(KEYS).join(', ')})`);
    const base = { key: k.key ?? k.code, code: k.code, windowsVirtualKeyCode: k.keyCode };
    await this.send('Input.dispatchKeyEvent', { type: k.text ? 'keyDown' : 'rawKeyDown', ...base, text: k.text });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
  }

  // The first console line after the last one waited for that contains text (or matches it,
  // when text is a RegExp).
  async waitConsole(text, timeout = TIMEOUT_MS) {
    const match = text instanceof RegExp ? (l) => text.test(l) : (l) => l.includes(text);
    const t0 = Date.now();
    for (;;) {
      const i = this.lines.findIndex((l, n) => n >= this.#cursor && match(l));
      if (i >= 0) {
        this.#cursor = i + 1;
        return this.lines[i];
      }
      if (Date.now() - t0 > timeout) throw new Error(`no console line with "${text}" within ${timeout} ms`);
      await sleep(20);
    }
  }

  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) {
      throw new Error(`eval: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
    }
    return r.result.value;
  }

  async screenshot(file) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    const png = Buffer.from(data, 'base64');
    fs.writeFileSync(file, png);
    return { width: png.readUInt32BE(16), height: png.readUInt32BE(20) };
  }

  async setOffline(on) {
    this.offline = on;
    await this.#applyOffline();
  }

  async viewport(width, height, scale = this.view.scale) {
    this.view = { width, height, scale };
    await this.#applyView();
  }

  hide() {
    return this.#visible(false);
  }

  show() {
    return this.#visible(true);
  }

  // The page's window minimised or restored: the page becomes hidden or visible, as when the
  // player switches to another app and back.
  async #visible(on) {
    const { windowId } = await this.send('Browser.getWindowForTarget', { targetId: this.#target }, null);
    const windowState = on ? 'normal' : 'minimized';
    await this.send('Browser.setWindowBounds', { windowId, bounds: { windowState } }, null);
  }

  async close() {
    this.send('Browser.close', {}, null).catch(() => {});
    await Promise.race([this.exited, sleep(3000)]);
    if (this.proc.exitCode === null) this.proc.kill('SIGKILL');
    await this.exited;
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// --- The script runner ---------------------------------------------------------------------------

const num = (s) => {
  const n = Number(s);
  if (s === undefined || s === '' || !Number.isFinite(n)) throw new UsageError(`not a number: ${s ?? '(none)'}`);
  return n;
};
class UsageError extends Error {}
const asPattern = (t) => (t.length > 2 && t.startsWith('/') && t.endsWith('/') ? new RegExp(t.slice(1, -1)) : t);

// command -> (browser, rest of the line, its words) -> what to print, if anything
const COMMANDS = {
  tap: (b, _, [x, y]) => b.tap(num(x), num(y)),
  type: (b, rest) => b.type(rest),
  key: (b, _, [name]) => b.key(name),
  'wait-console': async (b, rest) => ({ console: await b.waitConsole(asPattern(rest)) }),
  wait: (_, __, [ms]) => sleep(num(ms)),
  eval: async (b, rest) => ({ eval: (await b.eval(rest)) ?? null }),
  screenshot: async (b, rest) => ({ screenshot: rest, ...(await b.screenshot(rest)) }),
  reload: (b) => b.reload(),
  offline: (b, _, [v]) => {
    if (v !== 'on' && v !== 'off') throw new UsageError('offline takes on or off');
    return b.setOffline(v === 'on');
  },
  viewport: (b, _, [w, h, s]) => b.viewport(num(w), num(h), s === undefined ? undefined : num(s)),
  hide: (b) => b.hide(),
  show: (b) => b.show(),
  kill: (b) => b.kill(),
  open: (b) => b.open(),
};

function parseArgs(argv) {
  const opts = { page: '', script: '-' };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new UsageError(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--root') opts.root = value();
    else if (a === '--url') opts.url = value();
    else if (a === '--page') opts.page = value();
    else if (a === '--log') opts.log = value();
    else if (a === '--autoplay') opts.autoplay = true;
    else if (a.startsWith('--')) throw new UsageError(`unknown option ${a}`);
    else opts.script = a;
  }
  if (!opts.root === !opts.url) throw new UsageError('give one of --root DIR or --url URL');
  return opts;
}

async function main(argv) {
  let opts;
  try {
    opts = parseArgs(argv);
  } catch (e) {
    console.error(`driver: ${e.message}\nusage: driver.mjs (--root DIR | --url URL) [--page PATH] [--log FILE] [--autoplay] [SCRIPT | -]`);
    return 2;
  }
  const server = opts.root ? await serveFolder(opts.root) : null;
  const url = new URL(opts.page, server ? server.url : opts.url).href;
  let b = null;
  let lineNo = 0;
  let code = 0;
  try {
    b = await Browser.launch({ url, server, autoplay: opts.autoplay });
    const input = opts.script === '-' ? process.stdin : fs.createReadStream(opts.script);
    for await (const line of readline.createInterface({ input, crlfDelay: Infinity })) {
      ++lineNo;
      if (!line.trim() || line.trimStart().startsWith('#')) continue;
      const [cmd, ...words] = line.trim().split(/\s+/);
      const run = COMMANDS[cmd];
      if (!run) throw new UsageError(`unknown command ${cmd}`);
      const out = await run(b, line.slice(line.indexOf(cmd) + cmd.length + 1), words);
      if (out) process.stdout.write(JSON.stringify(out) + '\n');
    }
  } catch (e) {
    console.error(`script:${lineNo}: ${e.message}`);
    code = e instanceof UsageError ? 2 : 1;
    if (b?.lines.length) console.error(`the last console lines:\n  ${b.lines.slice(-10).join('\n  ')}`);
  } finally {
    if (opts.log && b) fs.writeFileSync(opts.log, b.lines.join('\n') + '\n');
    await b?.close();
    await server?.close();
  }
  return code;
}

if (process.argv[1] && fs.realpathSync(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.exitCode = await main(process.argv.slice(2));
}
