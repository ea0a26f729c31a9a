// Keeps the site for offline use: every file of it is fetched into the cache
// when the worker installs; a request goes to the network first (so a visit
// online always gets the site as it is now, and refreshes the copy) and to
// the copy when the network fails.
'use strict';
var cacheName = 'frima-site';
var siteFiles = ['./', 'index.html', 'page.js', 'page.css', 'site.webmanifest', 'frima.js', 'frima.wasm',
                 'control.hlp', 'icon.ico', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(cacheName).then(function (cache) { return cache.addAll(siteFiles); })
    .then(function () { return self.skipWaiting(); }));
});
self.addEventListener('activate', function (event) { event.waitUntil(self.clients.claim()); });

var sitePaths = siteFiles.map(function (f) { return new URL(f, self.registration.scope).pathname; });

self.addEventListener('fetch', function (event) {
  var request = event.request;
  var url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin || sitePaths.indexOf(url.pathname) < 0) return;
  // The page's address parameters choose what it runs; the file is the same.
  var key = new URL(url.pathname, url.origin).href;
  event.respondWith(fetch(request).then(function (response) {
    if (response.ok) {
      var copy = response.clone();
      caches.open(cacheName).then(function (cache) { return cache.put(key, copy); });
    }
    return response;
  }).catch(function () {
    return caches.match(key).then(function (kept) { return kept || Response.error(); });
  }));
});
