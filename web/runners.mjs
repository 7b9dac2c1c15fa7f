// The runners: each run is a Web Worker (runner.js); one waits loaded ahead
// for the next run (a quick start), and a threads runner that falls silent
// while it makes its pool is given up for one thread.
import {query, run} from './state.mjs';
import {pageVariant, watchSilence} from './variant.mjs';
import {Msg} from './messages.mjs';

// A threads runner that falls silent before its pool of threads has loaded
// is given up (watchSilence): from then on the page runs the one-thread
// build, and a run that was waiting for it starts again on one thread.
function newRunner() {
  const worker = new Worker('runner.js');
  worker.lastHeard = performance.now();
  worker.addEventListener('message', (e) => {
    worker.lastHeard = performance.now();
    if (e.data.type === Msg.loaded) worker.poolLoaded = true;
  });
  return worker;
}
// Watches a threads runner until its pool has loaded: one silent for long
// is ended, and the runner loaded ahead is made again on one thread; for a
// run's runner, lost() starts the run again.
export function watchPool(worker, variant, lost) {
  if (variant !== 'threads') return;
  if (lost) worker.lost = lost;
  watchSilence(worker, 'its runner was', () => worker.poolLoaded || worker.ended, (why) => {
    worker.ended = true;
    if (warm.worker === worker) {
      const program = warm.program;
      Object.assign(warm, {worker: null, program: '', variant: '', loaded: false});
      prepareRunner(program);
    } else {
      worker.lost?.(why);
    }
  });
}

// A quick start: a runner made ready ahead.

// Each program's compiled module, compiled once a page and handed to every
// runner of it (the runner instantiates it, and its threads from it).
const modules = new Map();
function compiled(variant, program) {
  const url = `${variant}/${program}.wasm`;
  if (!modules.has(url)) {
    const module = WebAssembly.compileStreaming ? WebAssembly.compileStreaming(fetch(url)) : Promise.reject();
    // Without it the runner fetches and compiles the module itself.
    modules.set(url, module.catch(() => {
      modules.delete(url);
      return null;
    }));
  }
  return modules.get(url);
}

// One runner waits loaded for the next run: the program run last (fraktal at
// first), its module instantiated and its threads started. A Run of that
// program takes it; any other gets a new runner. ?warm=0 leaves it out.
export const warm = {worker: null, program: '', variant: '', loaded: false};
// A device with little memory or few cores (a phone, most tablets): the
// browser tells less than 4 GiB (navigator.deviceMemory, where it tells
// it) or 4 cores or fewer. There no runner is loaded ahead before the first
// Run (a loaded fraktal holds its 128 MiB and a thread a core). ?warm=1
// loads one ahead on any device, ?warm=0 on none.
export const leanDevice = (typeof navigator.deviceMemory === 'number' && navigator.deviceMemory < 4) ||
  (navigator.hardwareConcurrency || 1) <= 4;
// A hidden page keeps no runner loaded ahead: the program it was for, to
// load again when the page is shown.
let warmAway = '';
function dropWarm() {
  warm.worker?.terminate();
  if (warm.worker) warm.worker.ended = true;
  Object.assign(warm, {worker: null, program: '', variant: '', loaded: false});
}
export function prepareRunner(program) {
  const variant = pageVariant();
  if (!query.warm || (warm.worker && warm.program === program && warm.variant === variant)) return;
  if (document.visibilityState === 'hidden') {
    dropWarm();
    warmAway = program;
    return;
  }
  dropWarm();
  const worker = newRunner();
  Object.assign(warm, {worker, program, variant, loaded: false});
  worker.onmessage = (e) => {
    if (warm.worker !== worker) return;
    if (e.data.type === Msg.loaded) warm.loaded = true;
    else if (e.data.type === Msg.exit) dropWarm();  // it failed to load: the next run starts afresh
  };
  worker.onerror = (e) => {
    e.preventDefault();
    if (warm.worker === worker) dropWarm();
  };
  compiled(variant, program).then((module) => {
    if (worker.ended) return;
    try {
      worker.postMessage({type: Msg.load, program, variant, module});
    } catch {
      worker.postMessage({type: Msg.load, program, variant});  // a browser that cannot hand a module over
    }
    watchPool(worker, variant);
  });
}
// The runner for a run: the one made ready, if it is of that program.
export function takeRunner(program, variant) {
  if (warm.worker && warm.program === program && warm.variant === variant) {
    const worker = warm.worker;
    Object.assign(warm, {worker: null, program: '', variant: '', loaded: false});
    return worker;
  }
  dropWarm();
  return newRunner();  // it loads the program at the start
}

// Starts a program with its command line (words) and the key script it is to

// The runner loaded ahead is let go once the page has been hidden for a
// few seconds (a phone may keep a hidden page for hours; a glance at
// another tab keeps it), and loaded again when the page is shown.
const kReleaseMs = 5000;
let releaseTimer = 0;
document.addEventListener('visibilitychange', () => {
  clearTimeout(releaseTimer);
  if (document.visibilityState === 'hidden') {
    releaseTimer = setTimeout(() => {
      if (!warm.worker || document.visibilityState !== 'hidden') return;
      warmAway = warm.program;
      dropWarm();
    }, kReleaseMs);
  } else if (warmAway) {
    const program = warmAway;
    warmAway = '';
    if (!run.worker && !run.starting && !run.saving) prepareRunner(program);
  }
});
