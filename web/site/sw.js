// The service worker: after one visit the game loads and plays with no network. Every file of
// the site the page uses (of the game's two builds, the one the page loads) is fetched into a
// cache named after the site's version when the worker installs; a new version brings a new
// cache and the old one goes. The site's files are answered from the cache, anything else from
// the network. VERSION and FILES are written in when the site is made.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = `roleta-${VERSION}`;
// The page names the build it loads, with WebAssembly SIMD or without: the other is not cached.
const OTHER = new URL(location.href).searchParams.get('build') === 'roleta-scalar'
  ? 'roleta' : 'roleta-scalar';
const WANTED = FILES.filter((f) => !f.startsWith(`${OTHER}.`));

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(WANTED.map((f) => new Request(f, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('roleta-') && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== location.origin) return;
  // The site's own folder is its page.
  const wanted = url.pathname.endsWith('/') ? new URL('index.html', url) : url;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(wanted.href, { ignoreSearch: true }))
    .then((hit) => hit || fetch(event.request)));
});
