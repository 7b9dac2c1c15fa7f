// Threads or one thread: what this browser can do, tried, and the build the
// page runs.
import {query} from './state.mjs';

// The build the page picks by itself: threads where what they need works
// (web/probe.js tries it in a worker, as the runner is), else one thread; and
// why, in words for the page.
export const chosen = {variant: 'single', why: ''};
const kProbeBound = 10000;
function chooseVariant() {
  if (!self.crossOriginIsolated) return Promise.resolve({variant: 'single', why: 'this page is not cross-origin isolated'});
  if (typeof Worker !== 'function') return Promise.resolve({variant: 'single', why: 'this browser has no Web Workers'});
  return new Promise((resolve) => {
    let probe;
    const done = (r) => {
      clearTimeout(timer);
      probe?.terminate();
      resolve(r);
    };
    const timer = setTimeout(() => done({variant: 'single', why: `the test of what threads need did not answer within ${kProbeBound / 1000} s`}), kProbeBound);
    try {
      probe = new Worker('probe.js');
    } catch (e) {
      done({variant: 'single', why: `the test of what threads need could not start (${e.message})`});
      return;
    }
    probe.onerror = (e) => {
      e.preventDefault();
      done({variant: 'single', why: `the test of what threads need failed (${e.message || 'worker error'})`});
    };
    probe.onmessage = (e) => {
      const r = e.data;
      const missing = !r.sab ? 'this browser has no SharedArrayBuffer'
        : !r.memory ? `this browser has no shared WebAssembly memory${r.errors.memory ? ` (${r.errors.memory})` : ''}`
        : !r.wait ? `Atomics.wait does not work in a worker${r.errors.wait ? ` (${r.errors.wait})` : ''}`
        : !r.nested ? 'a worker cannot start workers in this browser'
        : !(typeof SharedArrayBuffer === 'function' && r.shared instanceof SharedArrayBuffer) ? `shared memory cannot be handed from a worker to the page${r.errors.post ? ` (${r.errors.post})` : ''}`
        : '';
      const simd = r.simd ? '' : '; this browser validates no WebAssembly SIMD, which both builds use: the programs may not load';
      done(missing ? {variant: 'single', why: missing + simd} : {variant: 'threads', why: simd.slice(2)});
    };
    probe.postMessage('try');
  });
}
export const choice = chooseVariant().then((r) => Object.assign(chosen, r));

// Why the page gave threads up for good (a threads runner fell silent), or ''.
let givenUp = '';
export function giveUpThreads(why) {
  givenUp = why;
}
export function threadsGivenUp() {
  return givenUp;
}

// A threads worker (a runner, the tools) says it is alive twice a second
// until its pool has loaded (a browser may hold it in new Worker() for good
// while it makes the pool). One silent for kSilence is ended and threads are
// given up for good; onSilent(why) then goes on without it. Watching ends
// once settled() is true. who: "its runner was", "the tools were".
const kSilence = 10000;
export function watchSilence(worker, who, settled, onSilent) {
  worker.lastHeard = performance.now();
  const timer = setInterval(() => {
    if (settled()) {
      clearInterval(timer);
      return;
    }
    if (performance.now() - worker.lastHeard < kSilence) return;
    clearInterval(timer);
    const why = `the threads' pool did not start: ${who} silent for ${kSilence / 1000} s`;
    giveUpThreads(why);
    worker.terminate();
    onSilent(why);
  }, 500);
}

// The build the next runner takes: the one the link asks for, else the one
// chosen, and one thread from a give-up on.
export function pageVariant() {
  if (givenUp) return 'single';
  return query.variant || chosen.variant;
}

export function variantText(variant) {
  if (variant === 'threads') {
    return `WebAssembly threads (${navigator.hardwareConcurrency} cores)` +
      (query.variant ? ', as the link asks' : '') + (chosen.why ? ` — ${chosen.why}` : '');
  }
  return `one thread (${givenUp || (query.variant ? 'as the link asks' : chosen.why)})`;
}
