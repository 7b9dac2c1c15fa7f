// The kinds of message between the page and its workers, each by its name in
// a message's `type`: the page and the runner (runner.js), the page and the
// tools (tools.js). The workers are classic scripts (the programs' builds
// load by importScripts), so tools/web-page.mjs writes this table into them
// as it lays out the page.
export const Msg = Object.freeze({
  // page → runner
  load: 'load',      // load a program ahead of its run: {program, variant, module (the page's compiled one, if any)}
  start: 'start',    // run the program loaded (or load it now): {program, variant, args, env, files of drive C:}
  key: 'key',        // a key pressed: {name (a key's name or ''), ch (a character's code point or 0), mods}
  stop: 'stop',      // end the run as closing the window does
  sync: 'sync',      // send drive C:'s changes now, the open files' buffers written out first (the page hides)
  scale: 'scale',    // the monitor's scaling, by name: {scale: sharp, pixel, smooth or crt}
  size: 'size',      // the canvas's size in device pixels: {width, height}
  // both ways: asked by the page, answered by the runner
  keys: 'keys',      // the run's keys so far as a key script: {keys} (also unasked, as the run ends)
  shot: 'shot',      // the screen as it stands, unscaled: {width, height, rgba}
  // runner → page
  alive: 'alive',    // a runner still loading says so twice a second
  loaded: 'loaded',  // the program and its pool of threads have loaded; it waits for start
  frame: 'frame',    // a frame drawn for the canvas: {width, height, x, y, rgba}
  tone: 'tone',      // the speaker's tone: {hz} (0: silent)
  title: 'title',    // the program's window title: {title}
  read: 'read',      // the program opened a file of drive C: for reading: {name}
  wait: 'wait',      // the program waits for a key: {count (of its waits so far), keys}
  out: 'out',        // a line of the program's or the runner's output: {stream (out or err), text}
  files: 'files',    // drive C:'s changes since the last: {put [{name, data}], append [{name, at, data}], remove [name]}
  exit: 'exit',      // the run ended: {code, and drive C:'s last changes as in files}
  // page → tools (each with an id; the answer {id, outputs} or {id, error}, render also {id, progress});
  // the threads tools also say alive and loaded, as a runner does
  render: 'render',    // fraktal's picture file of a view: {view, scheme}
  frompng: 'frompng',  // a picture file of a PNG or JPEG image: {image, name, fit (pad, stretch or crop), dither}
  slides: 'slides',    // diashow's slide files of a picture file: {picture, ops}
});
