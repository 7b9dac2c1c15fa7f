// Tries, in a Web Worker as the runner is, what the threads build needs:
// SharedArrayBuffer, Atomics.wait (allowed in a worker, not on a page's own
// thread), a shared WebAssembly.Memory, a worker started from a worker (the
// runner starts the pool's threads), and the shared memory handed over to
// the page; and whether a module of WebAssembly SIMD validates (both builds
// use it). Answers with what worked and, for what did not, the browser's words.
'use strict';

// (func (result v128) v128.const 0): 0x0c is v128.const under the 0xfd prefix.
const kSimd = new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0,
  1, 5, 1, 0x60, 0, 1, 0x7b,
  3, 2, 1, 0,
  10, 0x16, 1, 0x14, 0, 0xfd, 0x0c, ...new Array(16).fill(0), 0x0b]);

self.onmessage = () => {
  const r = {sab: typeof SharedArrayBuffer === 'function', wait: false, memory: false,
    nested: typeof Worker === 'function', simd: false, errors: {}};
  let shared = null;
  try {
    const memory = new WebAssembly.Memory({initial: 1, maximum: 1, shared: true});
    r.memory = typeof SharedArrayBuffer === 'function' && memory.buffer instanceof SharedArrayBuffer;
    if (r.memory) shared = memory.buffer;
  } catch (e) {
    r.errors.memory = String(e);
  }
  try {
    r.wait = Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 0) === 'timed-out';
  } catch (e) {
    r.errors.wait = String(e);
  }
  try {
    r.simd = WebAssembly.validate(kSimd);
  } catch (e) {
    r.errors.simd = String(e);
  }
  try {
    self.postMessage({...r, shared});
  } catch (e) {
    r.errors.post = String(e);
    self.postMessage(r);
  }
};
