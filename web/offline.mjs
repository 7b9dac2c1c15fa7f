// Offline, and threads from any static host: the service worker (sw.js).
import {prepareRunner, leanDevice} from './runners.mjs';
import {startFromLink} from './page-links.mjs';
import {console_, query, run} from './state.mjs';
import {choice, pageVariant, variantText} from './variant.mjs';

// The service worker keeps the page for offline use and makes it cross-origin
// isolated where the server does not. A page it did not yet answer is loaded
// once more through it (not during a run); quarvel.ready tells when the page
// is the one that stays.
let ready = false;
export function isReady() {
  return ready;
}
let settling = false;
function settle() {
  if (settling) return;
  settling = true;
  sessionStorage.removeItem('quarvel-isolating');
  choice.then(() => {
    ready = true;
    document.getElementById('variant').textContent = variantText(pageVariant());
    startFromLink();
    if (!run.worker && !run.starting && (!leanDevice || query.warmAlways)) prepareRunner('fraktal');
  });
}
// Registers the service worker (or settles the page as it is without one).
export function keepOffline() {
  if ('serviceWorker' in navigator && self.isSecureContext) {
    const reloadIsolated = () => {
      if (self.crossOriginIsolated || !navigator.serviceWorker.controller) return false;
      if (sessionStorage.getItem('quarvel-isolating') || run.worker || run.state !== 'idle') return false;
      sessionStorage.setItem('quarvel-isolating', '1');
      location.reload();
      return true;
    };
    setTimeout(settle, 10000);  // a worker that never takes over: the page as it is
    navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready).then(() => {
      if (navigator.serviceWorker.controller) {
        if (!reloadIsolated()) settle();
      } else {
        navigator.serviceWorker.addEventListener('controllerchange', () => {
          if (!reloadIsolated()) settle();
        }, {once: true});
      }
    }, (e) => {
      console_('err', 'this page cannot be kept for offline use: ' + e.message);
      settle();
    });
  } else {
    settle();
  }
}
