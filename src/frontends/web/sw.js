// The app's files kept on the phone, so that the game opens without a
// network and at once. The build fills in its version and the list of its
// files; each build is kept whole under a cache named after its version, so
// the page never mixes one build's files with another's.
//
// A launch is served from the cache. The browser meanwhile looks for a new
// sw.js; when there is one, it fetches that build whole into a cache of its
// own, takes over and deletes the older caches: the game that is running
// plays on (it has all it needs in memory), and the next launch opens the new
// build. Anything else (a taps file, an analytics post) goes to the network.
'use strict';

const VERSION = '@VERSION@';
const CACHE = 'clearlot-' + VERSION;
const FILES = @FILES@;

self.addEventListener('install', (event) => {
  // no-cache: every file revalidated with the server, never an old copy from the browser's own cache.
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(FILES.map((name) => new Request(name, { cache: 'no-cache' }))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('clearlot-') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

// The name of a file of the build that `url` asks for, or null.
function buildFile(url) {
  if (url.origin !== self.location.origin) return null;
  const scope = new URL(self.registration.scope).pathname;
  if (!url.pathname.startsWith(scope)) return null;
  const name = url.pathname.slice(scope.length) || 'index.html';
  return FILES.includes(name) ? name : null;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const name = buildFile(new URL(request.url));
  if (!name) return;
  // The page's address carries the game's options (?seed=...): the one index.html answers them all.
  event.respondWith(
    caches
      .open(CACHE)
      .then((cache) => cache.match(name))
      .then((hit) => hit || fetch(request)),
  );
});
