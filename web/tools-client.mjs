// The host command's tools (render, frompng, slides) in a worker of their
// own (tools.js), loaded the first time a tool is used.
import {pageVariant} from './variant.mjs';

let toolsWorker = null;
let toolsCalls = 0;
const toolsWaiting = new Map();
const toolsProgress = new Map();  // id -> what a call's progress messages go to
export function tool(message, progress) {
  if (!toolsWorker) {
    toolsWorker = new Worker(pageVariant() === 'threads' ? 'tools.js?threads' : 'tools.js');
    toolsWorker.onmessage = (e) => {
      if ('progress' in e.data) {
        toolsProgress.get(e.data.id)?.(e.data.progress);
        return;
      }
      toolsProgress.delete(e.data.id);
      const done = toolsWaiting.get(e.data.id);
      toolsWaiting.delete(e.data.id);
      if (done) done(e.data);
    };
    toolsWorker.onerror = (e) => {
      e.preventDefault();
      for (const done of toolsWaiting.values()) done({error: 'the tools failed: ' + (e.message || 'worker error')});
      toolsWaiting.clear();
      toolsProgress.clear();
      toolsWorker = null;
    };
  }
  const id = ++toolsCalls;
  if (progress) toolsProgress.set(id, progress);
  return new Promise((resolve) => {
    toolsWaiting.set(id, resolve);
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
}
