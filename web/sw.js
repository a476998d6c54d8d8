// The site's service worker: keeps the site so the game starts with no
// network after the first visit, and adds the cross-origin isolation
// headers to every answer, for static hosts that cannot send them.
// It keeps one build whole: only files whose bytes are its own build's are
// kept, so a page loaded offline is never one build's page with another's
// module. A module is kept once a page has run it, never ahead: a first
// visit downloads the one module it runs, once.
'use strict';
const CACHE = 'quorvane-@QUORVANE_SITE_VERSION@';  // a new build, a new cache
// The SHA-256 of each file of this build.
const FILES = @QUORVANE_SITE_FILES@;
const SHELL = ['index.html', 'shell.js', 'manifest.webmanifest', 'icons/quorvane-32.png',
               'icons/quorvane-128.png', 'icons/quorvane-256.png'];
const MODULES = [['quorvane.js', 'quorvane.wasm'],
                 ['quorvane-threads.js', 'quorvane-threads.wasm', 'quorvane-threads.worker.js']];

async function ofThisBuild(name, response) {
  const bytes = await response.arrayBuffer();
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  const hex = Array.from(digest, b => b.toString(16).padStart(2, '0')).join('');
  return hex === FILES[name] ? bytes : null;
}

// Keeps `response` as `name` if it is this build's; the body is read from
// a copy, so the caller may still pass the response on.
async function keep(name, response) {
  const bytes = await ofThisBuild(name, response);
  if (!bytes) return false;
  const headers = new Headers({'Content-Type': response.headers.get('Content-Type') || ''});
  const cache = await caches.open(CACHE);
  await cache.put(name, new Response(bytes, {status: 200, headers}));
  return true;
}

// Revalidated, so a file the browser holds costs a 304, not its bytes.
async function keepFromNetwork(name) {
  const response = await fetch(name, {cache: 'no-cache', credentials: 'same-origin'});
  if (!response.ok || !(await keep(name, response)))
    throw new Error(name + ' is not of this build');
}

// The modules the build before kept, so that an update is kept as whole.
async function keptBefore() {
  const names = [];
  for (const key of await caches.keys()) {
    if (!key.startsWith('quorvane-') || key === CACHE) continue;
    const cache = await caches.open(key);
    for (const module of MODULES)
      if (await cache.match(module[1])) names.push(...module);
  }
  return [...new Set(names)];
}

// A host that has another build by now fails the install, and the build
// before stays in charge.
self.addEventListener('install', event => {
  event.waitUntil(keptBefore()
    .then(modules => Promise.all(SHELL.concat(modules).map(keepFromNetwork)))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(keys => Promise.all(keys.filter(k => k.startsWith('quorvane-') && k !== CACHE)
                                  .map(k => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The page asks for the files of the module it runs once the game has
// started: a first visit loads them before this worker takes the page.
self.addEventListener('message', event => {
  const names = ((event.data && event.data.keep) || []).filter(name => name in FILES);
  event.waitUntil(caches.open(CACHE).then(cache => Promise.all(names.map(name =>
    cache.match(name).then(kept => kept || keepFromNetwork(name)).catch(() => {})))));
});

function isolated(response) {
  if (response.type === 'opaque' || response.type === 'error') return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
}

// The name of a file of the site a request asks for, or null.
function siteName(request) {
  const url = new URL(request.url), scope = new URL(self.registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname))
    return null;
  return url.pathname.slice(scope.pathname.length) || 'index.html';
}

// The network first, revalidated, so a new build is seen at once and whole;
// this build's kept copy when the network fails.
async function answer(event, name) {
  let response;
  try {
    response = await fetch(event.request.url, {cache: 'no-cache', credentials: 'same-origin'});
  } catch (e) {
    const kept = await caches.open(CACHE).then(cache => cache.match(name));
    return kept ? isolated(kept) : Response.error();
  }
  if (response.ok && name in FILES) {
    const copy = response.clone();
    event.waitUntil(caches.open(CACHE).then(cache => cache.match(name))
      .then(kept => (kept ? copy.body.cancel() : keep(name, copy))).catch(() => false));
  }
  return isolated(response);
}

self.addEventListener('fetch', event => {
  const name = siteName(event.request);
  if (name !== null) event.respondWith(answer(event, name));
});
