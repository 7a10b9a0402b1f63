// Keeps the probe page and itself, so the page loads with the network off.
const FILES = ['./', 'index.html', 'sw.js'];
self.addEventListener('install', (e) => {
  e.waitUntil(caches.open('probe').then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (e) => {
  e.respondWith(caches.match(e.request).then((hit) => hit || fetch(e.request)));
});
