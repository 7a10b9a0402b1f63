// Finishes the browser version's site folder: the service worker is written with the list of the
// site's files and a version made from their content (so a changed file makes a new version),
// and every file that compresses gets a gzip and a brotli copy beside it (FILE.gz, FILE.br), which
// web/serve.mjs sends to browsers that take them. Without a template only the copies are made.
//
//   node web/make-site.mjs SITE_DIR [SERVICE_WORKER_TEMPLATE]
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const COMPRESSED = new Set(['.html', '.js', '.wasm', '.data', '.webmanifest', '.svg', '.json']);
const WORKER = 'sw.js';

const [site, template] = process.argv.slice(2);
if (!site) {
  console.error('usage: node web/make-site.mjs SITE_DIR [SERVICE_WORKER_TEMPLATE]');
  process.exit(2);
}

for (const name of fs.readdirSync(site)) {
  if (name.endsWith('.gz') || name.endsWith('.br')) fs.rmSync(path.join(site, name));
}
const files = fs.readdirSync(site)
  .filter((name) => name !== WORKER && fs.statSync(path.join(site, name)).isFile())
  .sort();
const hash = crypto.createHash('sha256');
for (const name of files) hash.update(name).update('\0').update(fs.readFileSync(path.join(site, name)));
const version = hash.digest('hex').slice(0, 16);
if (template) {
  const worker = fs.readFileSync(template, 'utf8')
    .replace("'@VERSION@'", JSON.stringify(version))
    .replace('@FILES@', JSON.stringify(files));
  fs.writeFileSync(path.join(site, WORKER), worker);
  files.push(WORKER);
}

for (const name of files) {
  if (!COMPRESSED.has(path.extname(name))) continue;
  const data = fs.readFileSync(path.join(site, name));
  fs.writeFileSync(path.join(site, `${name}.gz`), zlib.gzipSync(data, { level: 9 }));
  fs.writeFileSync(path.join(site, `${name}.br`), zlib.brotliCompressSync(data, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
    },
  }));
}
console.log(`site ${site}: version ${version}, ${files.length} files`);
