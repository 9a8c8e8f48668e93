// SPDX-License-Identifier: MIT
// The game offline: everything the page needs is kept on the first visit,
// under a name made from the build's content, and served from there, so the
// page starts and plays without a network. A new build is a new worker (its
// name differs): it fills its own cache, takes the page over and removes the
// caches of older builds.
'use strict';
var CACHE = 'volley-@VOLLEY_WEB_VERSION@';
var FILES = ['./', 'index.html', 'volley.js', 'volley.wasm', 'volley.data', 'manifest.webmanifest',
  'icons/volley-32.png', 'icons/volley-256.png', 'icons/volley.svg', 'icons/volley-maskable-512.png',
  'icons/volley-apple-touch-180.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Past the browser's HTTP cache: a server's max-age or an old
    // Last-Modified would let it hand over the previous build's files, to
    // be kept under this build's name.
    return cache.addAll(FILES.map(function (f) { return new Request(f, { cache: 'reload' }); }));
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('volley-') === 0 && name !== CACHE;
    }).map(function (name) {
      return caches.delete(name);
    }));
  }).then(function () {
    return self.clients.claim();
  }));
});

// The page's own files from the cache (the page whatever its arguments in
// the query), anything else from the network.
self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(event.request, { ignoreSearch: true }).then(function (hit) {
      return hit || fetch(event.request);
    });
  }));
});
