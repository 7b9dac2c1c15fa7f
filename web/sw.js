// The page's service worker: keeps the page and its programs in the browser,
// so that the page works offline after its first visit, and gives every
// response the headers of cross-origin isolation, so that a page from a plain
// static host (one that sends no such headers) can run WebAssembly threads.
'use strict';

// tools/build-web.sh fills these in: a digest of the page's files, and the
// files kept from the first visit on (the others are kept once fetched).
const kVersion = 'dev';
const kFiles = [];

const kCache = 'quarvel-' + kVersion;

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(kCache).then((c) => c.addAll(['./', ...kFiles])).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('quarvel-') && k !== kCache).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

function isolated(response) {
  if (!response || response.status === 0 || response.type === 'opaque') return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
}

async function answer(request) {
  const cache = await caches.open(kCache);
  // The page itself under any query (?variant=..., ?monitor=...).
  const key = request.mode === 'navigate' ? new URL('./', self.registration.scope).href : request;
  const kept = await cache.match(key, {ignoreSearch: request.mode === 'navigate'});
  if (kept) return kept;
  const response = await fetch(request);
  if (response.ok && request.method === 'GET') cache.put(key, response.clone());
  return response;
}

self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== self.location.origin) return;
  e.respondWith(answer(e.request).then(isolated));
});
