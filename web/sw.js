// The site's service worker: keeps the site so the game starts with no
// network after the first visit, and adds the cross-origin isolation
// headers to every answer, for static hosts that cannot send them.
'use strict';
const CACHE = 'quorvane-@QUORVANE_SITE_VERSION@';  // a new build, a new cache
const SITE = ['./', 'index.html', 'shell.js', 'quorvane.js', 'quorvane.wasm', 'quorvane-threads.js',
              'quorvane-threads.wasm', 'quorvane-threads.worker.js', 'manifest.webmanifest',
              'icons/quorvane-32.png', 'icons/quorvane-128.png', 'icons/quorvane-256.png'];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(CACHE).then(cache => cache.addAll(SITE)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(keys => Promise.all(keys.filter(k => k.startsWith('quorvane-') && k !== CACHE)
                                  .map(k => caches.delete(k))))
    .then(() => self.clients.claim()));
});

function isolated(response) {
  if (response.type === 'opaque' || response.type === 'error') return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
}

// The network first, so a new build is seen at once; the kept copy when
// the network fails.
self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request)
    .then(response => {
      if (response.ok) {
        const copy = response.clone();
        caches.open(CACHE).then(cache => cache.put(request, copy));
      }
      return isolated(response);
    })
    .catch(() => caches.match(request, {ignoreSearch: true})
      .then(kept => (kept ? isolated(kept) : Response.error()))));
});
