'use strict';
// The page's service worker: it keeps the page's files, so that the page starts, and the
// offline game plays, with the network cut once the page has loaded. Every file is asked of
// the server first (it answers an unchanged file with a 304), so a new version replaces the
// old at the next start; the kept copy serves only when no answer comes.
const store = 'vorta-page';
const files = ['./', 'qtloader.js', 'web_page.js', 'vorta.js', 'vorta.wasm', 'manifest.webmanifest',
  'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];
// The server's own paths under the page's scope: the game's traffic is never kept.
const serverPaths = ['api', 'socket.io', 'health'];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(store);
    await cache.addAll(files.map((f) => new Request(f, { cache: 'no-cache' })));
    // A new worker takes over at once instead of waiting for every tab of the old one.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name !== store) await caches.delete(name);
    await self.clients.claim();
  })());
});

function isPageFile(url) {
  if (url.origin !== self.location.origin) return false;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname)) return false;
  const first = url.pathname.slice(scope.pathname.length).split('/')[0];
  return !serverPaths.includes(first);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !isPageFile(new URL(request.url))) return;
  event.respondWith((async () => {
    const cache = await caches.open(store);
    const key = request.mode === 'navigate' ? './' : request;
    try {
      const response = await fetch(request);
      if (response.ok) {
        // The kept copy is written again only when the server's version changed.
        const kept = await cache.match(key, { ignoreSearch: true });
        const tag = response.headers.get('ETag');
        // It is written beside the answer, which streams to the page meanwhile.
        if (!kept || !tag || kept.headers.get('ETag') !== tag)
          event.waitUntil(cache.put(key, response.clone()));
      }
      return response;
    } catch (error) {
      const kept = await cache.match(key, { ignoreSearch: true });
      if (kept) return kept;
      throw error;
    }
  })());
});
