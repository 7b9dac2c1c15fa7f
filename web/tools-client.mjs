// The host command's tools (render, frompng, slides) in a worker of their
// own (tools.js), loaded the first time a tool is used.
import {Msg} from './messages.mjs';
import {console_} from './state.mjs';
import {pageVariant, watchSilence} from './variant.mjs';

let toolsWorker = null;
let toolsCalls = 0;
const toolsWaiting = new Map();
const toolsProgress = new Map();  // id -> what a call's progress messages go to
const toolsAsked = new Map();  // id -> the call's message, until it is answered

// The threads tools fall silent as a threads runner may (tools.js says it is
// alive twice a second until its pool has loaded): given up (watchSilence),
// threads with them, and the calls waiting go to the one-thread tools.
function watchTools(worker) {
  watchSilence(worker, 'the tools were', () => worker.loaded || toolsWorker !== worker, (why) => {
    toolsWorker = null;
    console_('err', `${why}; they run on one thread`);
    for (const [id, message] of toolsAsked) {
      startTools();
      toolsWorker.postMessage({...message, id});
    }
  });
}

function startTools() {
  if (toolsWorker) return;
  const threads = pageVariant() === 'threads';
  const worker = new Worker(threads ? 'tools.js?threads' : 'tools.js');
  toolsWorker = worker;
  if (threads) watchTools(worker);
  worker.onmessage = (e) => {
    if (e.data.type === Msg.alive || e.data.type === Msg.loaded) {
      worker.lastHeard = performance.now();
      if (e.data.type === Msg.loaded) worker.loaded = true;
      return;
    }
    if ('progress' in e.data) {
      toolsProgress.get(e.data.id)?.(e.data.progress);
      return;
    }
    toolsProgress.delete(e.data.id);
    toolsAsked.delete(e.data.id);
    const done = toolsWaiting.get(e.data.id);
    toolsWaiting.delete(e.data.id);
    if (done) done(e.data);
  };
  worker.onerror = (e) => {
    e.preventDefault();
    for (const done of toolsWaiting.values()) done({error: 'the tools failed: ' + (e.message || 'worker error')});
    toolsWaiting.clear();
    toolsProgress.clear();
    toolsAsked.clear();
    toolsWorker = null;
  };
}

export function tool(message, progress) {
  startTools();
  const id = ++toolsCalls;
  if (progress) toolsProgress.set(id, progress);
  return new Promise((resolve) => {
    toolsWaiting.set(id, resolve);
    toolsAsked.set(id, message);
    toolsWorker.postMessage({...message, id});
  });
}

// Ends the tools' work under way: the worker goes (its next call starts a new
// one), and the calls waiting for it end as cancelled.
export function cancelTools() {
  if (!toolsWorker) return;
  toolsWorker.terminate();
  toolsWorker = null;
  for (const done of toolsWaiting.values()) done({cancelled: true});
  toolsWaiting.clear();
  toolsProgress.clear();
  toolsAsked.clear();
}
