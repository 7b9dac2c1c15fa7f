// The page's tools worker: the host command's render, frompng and slides (compiled
// to WebAssembly, tools/quarvel-tools.*) on the bytes the page sends; the
// files they make go back to the page for drive C:. tools.js?threads (a page
// that runs threads) takes the threads build, whose render computes on one
// thread per core.
'use strict';

// The kinds of message from the page (messages.mjs), written in by
// tools/web-page.mjs as it lays out the page.
// Stryker disable next-line all: the line is replaced whole
const Msg = {};

const threads = self.location.search === '?threads';
const build = threads ? 'quarvel-tools-threads' : 'quarvel-tools';
// Alive twice a second until the tools and their pool of threads have loaded
// (a browser may hold this worker in new Worker() for good while it makes
// the pool: the page then gives the threads up).
const alive = setInterval(() => self.postMessage({type: Msg.alive}), 500);
importScripts(`tools/${build}.js`);
const tools = QuarvelTools({
  locateFile: (path) => 'tools/' + path,
  mainScriptUrlOrBlob: new URL(`tools/${build}.js`, self.location.href).href,
});
tools.then(() => {
  clearInterval(alive);
  self.postMessage({type: Msg.loaded});
});

self.onmessage = async (e) => {
  const m = e.data;
  const T = await tools;
  let rc, count;
  if (m.type === Msg.render) {
    // The columns done, to the page as they come (a whole percent at a time).
    let shown = -1;
    T.onColumns = (done, columns) => {
      const percent = Math.floor(done * 100 / columns);
      if (percent === shown) return;
      shown = percent;
      self.postMessage({id: m.id, progress: percent});
    };
    rc = T._quarvel_tool_render(m.view, m.scheme, threads ? navigator.hardwareConcurrency || 1 : 1);
    T.onColumns = null;
    count = 1;
  } else if (m.type === Msg.frompng) {
    const image = T._malloc(Math.max(1, m.image.length));
    if (!image) {
      self.postMessage({id: m.id, error: `${m.name}: too large for the page's memory`});
      return;
    }
    T.HEAPU8.set(m.image, image);
    const name = T.allocateUTF8(m.name);
    const fit = T.allocateUTF8(String(m.fit));  // by name: pad, stretch or crop
    rc = T._quarvel_tool_frompng(image, m.image.length, name, fit, m.dither);
    T._free(image);
    T._free(name);
    T._free(fit);
    count = 1;
  } else if (m.type === Msg.slides) {
    const picture = T._malloc(m.picture.length);
    T.HEAPU8.set(m.picture, picture);
    const ops = T.allocateUTF8(m.ops);
    rc = T._quarvel_tool_slides(picture, m.picture.length, ops);
    T._free(picture);
    T._free(ops);
    count = 2;
  } else {
    return;
  }
  if (rc !== 0) {
    self.postMessage({id: m.id, error: T.UTF8ToString(T._quarvel_tool_error())});
    return;
  }
  const outputs = [];
  for (let i = 0; i < count; i++) {
    const p = T._quarvel_tool_output(i);
    outputs.push(T.HEAPU8.slice(p, p + T._quarvel_tool_output_size(i)));
  }
  self.postMessage({id: m.id, outputs}, outputs.map((o) => o.buffer));
};
