// The page's service worker: keeps the page and its programs in the browser,
// so that the page works offline after its first visit, and gives every
// response the headers of cross-origin isolation, so that a page from a plain
// static host (one that sends no such headers) can run WebAssembly threads,
// and the page's content security policy, so that it holds there too.
'use strict';

// tools/build-web.sh fills these in: a digest of the page's files, the files
// kept from the first visit on, and the build's other files, kept once
// fetched. Nothing else is kept, and each under its own name alone.
const kVersion = 'dev';
const kFiles = [];
const kLater = [];

const kCache = 'quarvel-' + kVersion;

// As tools/serve-web.mjs sends it: scripts and workers only from the page's
// own origin (WebAssembly compiled from its modules), no plugins, no base,
// no forms, no frames around it.
const kPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; " +
  "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

const scope = new URL(self.registration.scope);
const own = new Set(['./', ...kFiles, ...kLater].map((f) => new URL(f, scope).href));

// The name a request's answer is kept under, or null when it is none of the
// build's files: the page itself for a visit of it under any query
// (?variant=..., ?monitor=...), else the file's own URL, without a query.
function keptAs(request) {
  const url = new URL(request.url);
  if (url.origin !== scope.origin || request.method !== 'GET') return null;
  if (request.mode === 'navigate' && (url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html'))
    return scope.href;
  if (url.search) return null;
  const key = url.origin + url.pathname;
  return own.has(key) ? key : null;
}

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
  headers.set('Content-Security-Policy', kPolicy);
  // The body is decoded by now: a compressed file's headers no longer fit it.
  headers.delete('Content-Encoding');
  headers.delete('Content-Length');
  return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
}

async function answer(request) {
  const key = keptAs(request);
  if (!key) return fetch(request);
  const cache = await caches.open(kCache);
  const kept = await cache.match(key);
  if (kept) return kept;
  // What is kept is the file as its own URL gives it.
  const response = await fetch(key === request.url ? request : key);
  if (response.ok && response.type === 'basic') cache.put(key, response.clone());
  return response;
}

self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== self.location.origin) return;
  e.respondWith(answer(e.request).then(isolated));
});
