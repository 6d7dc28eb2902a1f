// The site kept by the browser: the service worker (sw.js) caches every file of this
// build on the first visit, so the page starts again without the network. A newer
// build's worker waits until the next start of the page, which hands over to it before
// the game begins, so that one run never mixes the files of two builds.
export async function keepOffline() {
  if (!('serviceWorker' in navigator)) {
    return;
  }
  try {
    const registration = await navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' });
    if (registration.waiting && navigator.serviceWorker.controller) {
      navigator.serviceWorker.addEventListener('controllerchange', () => location.reload(), { once: true });
      registration.waiting.postMessage('take-over');
    }
  } catch {
    // Served where workers may not run (not a secure context): the page works online.
  }
}
