// Gives the page cross-origin isolation, which the keyboard needs (a
// SharedArrayBuffer that the running program waits on), on any static
// file server: every response of this origin comes back with the two
// headers that ask for it. The files are served as they are; nothing is
// cached here.
self.addEventListener("install", () => self.skipWaiting());
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.cache === "only-if-cached" && request.mode !== "same-origin") return;
  if (new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.status === 0) return response;
    const headers = new Headers(response.headers);
    headers.set("Cross-Origin-Embedder-Policy", "require-corp");
    headers.set("Cross-Origin-Opener-Policy", "same-origin");
    return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
  }));
});
