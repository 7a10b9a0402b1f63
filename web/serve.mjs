// Serves the browser version's site folder over HTTP, compressed: a file with a brotli or gzip
// copy beside it (web/make-site.mjs) goes out as that copy to a browser that takes it. Every
// answer may be kept but must be checked again (an ETag answers the check), so a new build shows
// at the next load and an unchanged file costs a few bytes.
//
//   node web/serve.mjs SITE_DIR [--port 8080] [--host 127.0.0.1]
//
// --host 0.0.0.0 listens on every address of this machine, for a phone on the same network.
// As a module it exports serve(), which the tests and the benchmark use: the same server, with a
// switch that drops every connection (the network gone) and a count of the bytes it sent.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json',
  '.png': 'image/png', '.svg': 'image/svg+xml',
};
// Content codings by preference, with the suffix of their copies.
const CODINGS = [['br', '.br'], ['gzip', '.gz']];

function takes(acceptEncoding, coding) {
  return (acceptEncoding || '').split(',').some((part) => {
    const [name, ...params] = part.trim().split(';').map((s) => s.trim());
    return name === coding && !params.some((p) => /^q=0(\.0*)?$/.test(p));
  });
}

function isFile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

export async function serve(root, { port = 0, host = '127.0.0.1' } = {}) {
  const base = path.resolve(root);
  const sockets = new Set();
  let closedBytes = 0;
  const state = {
    offline: false,
    requests: [],  // the paths asked for, in order
    get bytesSent() {  // headers and bodies, as they went to the network
      let n = closedBytes;
      for (const s of sockets) n += s.bytesWritten;
      return n;
    },
  };
  const server = http.createServer((req, res) => {
    if (state.offline) return req.socket.destroy();
    if (req.method !== 'GET' && req.method !== 'HEAD') return res.writeHead(405).end();
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://host').pathname);
    } catch {
      return res.writeHead(400).end();
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(base, rel);
    if (!file.startsWith(base + path.sep) || !isFile(file)) return res.writeHead(404).end();
    state.requests.push(rel);
    let sent = file;
    let coding = null;
    for (const [name, suffix] of CODINGS) {
      if (takes(req.headers['accept-encoding'], name) && isFile(file + suffix)) {
        sent = file + suffix;
        coding = name;
        break;
      }
    }
    const st = fs.statSync(sent);
    const etag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}${coding ? `-${coding}` : ''}"`;
    const headers = {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache', ETag: etag, Vary: 'Accept-Encoding',
      'X-Content-Type-Options': 'nosniff',
      ...(coding ? { 'Content-Encoding': coding } : {}),
    };
    if (req.headers['if-none-match'] === etag) return res.writeHead(304, headers).end();
    res.writeHead(200, { ...headers, 'Content-Length': st.size });
    if (req.method === 'HEAD') return res.end();
    fs.createReadStream(sent).pipe(res);
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => {
      closedBytes += s.bytesWritten;
      sockets.delete(s);
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  const shown = host === '0.0.0.0' || host === '::' ? '127.0.0.1' : host;
  state.port = server.address().port;
  state.url = `http://${shown.includes(':') ? `[${shown}]` : shown}:${state.port}/`;
  state.close = () => new Promise((r) => {
    server.closeAllConnections();
    server.close(r);
  });
  return state;
}

// The addresses this machine has on its networks, for a phone to type.
function networkAddresses(port) {
  return Object.values(os.networkInterfaces()).flat()
    .filter((a) => a && a.family === 'IPv4' && !a.internal)
    .map((a) => `http://${a.address}:${port}/`);
}

async function main(argv) {
  const opts = { port: 8080, host: '127.0.0.1' };
  let site = null;
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if ((a === '--port' || a === '--host') && i + 1 < argv.length) {
      opts[a.slice(2)] = argv[++i];
    } else if (!a.startsWith('--') && site === null) {
      site = a;
    } else {
      site = null;
      break;
    }
  }
  const port = Number(opts.port);
  if (!site || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node web/serve.mjs SITE_DIR [--port 8080] [--host 127.0.0.1]');
    return 2;
  }
  let server;
  try {
    server = await serve(site, { port, host: opts.host });
  } catch (e) {
    console.error(`roleta: cannot serve on ${opts.host}:${port}: ${e.message}`);
    return 1;
  }
  console.log(`Roleta is served on ${server.url}`);
  if (opts.host === '0.0.0.0') {
    for (const a of networkAddresses(server.port)) console.log(`  on this network: ${a}`);
  }
  console.log('Ctrl+C stops it.');
  await new Promise((r) => process.once('SIGINT', r).once('SIGTERM', r));
  await server.close();
  return 0;
}

if (process.argv[1] && fs.realpathSync(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.exitCode = await main(process.argv.slice(2));
}
