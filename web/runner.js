// Runs one program of the tool set in this Web Worker. A 'load' message
// makes it ready ahead (a quick start): the program's module instantiated
// (from the page's compiled module when it sends one) and, with threads, its
// pool of threads loaded; the run itself waits for 'start' (drive C:, the
// settings, the command line), which also loads what is not loaded yet. The
// program's output to the page (frames, tones, title, key waits, console
// lines, its end with drive C:) goes out as messages; the page's keys and its
// stop come in as messages.
'use strict';

// The program's module, as the program's script expects it. Everything else
// here is kept out of the global scope, which the program's script fills
// (but for runner-drive.js's one name).
var Module = null;

(() => {
// The kinds of message between the page and the runner (messages.mjs),
// written in by tools/web-page.mjs as it lays out the page.
// Stryker disable next-line all: the line is replaced whole
const Msg = {};

// Alive, twice a second, until the program and its threads have loaded: the
// page gives up a threads runner that falls silent before.
const alive = setInterval(() => self.postMessage({type: Msg.alive}), 500);
let ready = false;   // the program's exports can be called
let early = [];      // messages that came before that
let ended = false;

function post(message, transfer) {
  self.postMessage(message, transfer || []);
}

// Drive C: as the page keeps it and what the program changes there (runner-drive.js).
importScripts('runner-drive.js');
const drive = self.QuarvelRunnerDrive(post, Msg);

function sync() {
  if (ended || !Module || !Module.FS) return;
  const c = drive.changes(Module.FS, true);
  if (c.put.length || c.append.length || c.remove.length) post({type: Msg.files, ...c}, drive.buffers(c));
}

// While the program runs, what it wrote reaches the page within a fraction
// of a second: at each look the PC is asked to write out what its open
// files hold in their buffers (at its next service), and what reached the
// file system since the last look goes to the page, which stores it at once.
const kLookMs = 100;
function look() {
  if (ended) return;
  if (drive.touched()) sync();
  if (ready && Module._quarvel_web_write_files) Module._quarvel_web_write_files();
}

function end(code) {
  if (ended) return;
  const c = drive.changes(Module.FS);
  ended = true;
  post({type: Msg.exit, code: code, ...c}, drive.buffers(c));
}

// A string as its UTF-8 bytes, one character a byte: the program's
// environment is written into its memory one byte a character (the low byte
// of each), so that a key script's 'ü' would reach it as one byte, no UTF-8.
function utf8Bytes(text) {
  const b = new TextEncoder().encode(String(text));
  let out = '';
  for (let i = 0; i < b.length; i += 0x8000) out += String.fromCharCode(...b.subarray(i, i + 0x8000));
  return out;
}

// The run's keys so far, as a key script on one line (a script ignores line
// ends; the record has them after Return and around [poll N]).
function keys() {
  return Module.UTF8ToString(Module._quarvel_web_keys()).replace(/[\r\n]/g, '');
}

// A frame the web host drew (address, width, height, x, y at p), posted as
// kind (Msg.frame or Msg.shot).
function postFrame(p, kind) {
  if (!p) return;
  const f = Module.HEAP32.subarray(p >> 2, (p >> 2) + 5);
  const rgba = Module.HEAPU8.slice(f[0], f[0] + f[1] * f[2] * 4);
  post({type: kind, width: f[1], height: f[2], x: f[3], y: f[4], rgba: rgba}, [rgba.buffer]);
}

function handle(m) {
  switch (m.type) {
    case Msg.key: {
      // Not through ccall: in the one-thread build a ccall made while the
      // program sleeps would take over the promise of main's own call.
      const name = Module.allocateUTF8(m.name);
      Module._quarvel_web_key(name, m.ch, m.mods);
      Module._free(name);
      break;
    }
    case Msg.stop:
      Module._quarvel_web_close();
      break;
    case Msg.sync: {
      // What the program holds in its open files' buffers is written out
      // first, at its next service (a few milliseconds at most while it runs);
      // a program that does not come to one in time is saved as its files stand.
      const before = Module._quarvel_web_files_written();
      Module._quarvel_web_write_files();
      const from = performance.now();
      const check = () => {
        if (ended || Module._quarvel_web_files_written() !== before || performance.now() - from > 250) sync();
        else setTimeout(check, 2);
      };
      setTimeout(check, 0);
      break;
    }
    case Msg.keys:
      post({type: Msg.keys, keys: keys()});
      break;
    case Msg.shot:
      postFrame(Module._quarvel_web_take_shot(), Msg.shot);
      break;
    case Msg.scale: {
      // By name: the web host takes the names PC_SCALE takes, and no other.
      const name = Module.allocateUTF8(String(m.scale));
      postFrame(Module._quarvel_web_scale(name), Msg.frame);
      Module._free(name);
      break;
    }
    case Msg.size:
      postFrame(Module._quarvel_web_size(m.width, m.height), Msg.frame);
      break;
  }
}

// The one-thread build: main as an asynchronous call, whose end is the
// program's end (its waits unwind it to this worker's event loop and back).
function startMain(program, args) {
  const words = [program, ...args].map((a) => Module.allocateUTF8(a));
  const argv = Module._malloc(4 * (words.length + 1));
  words.forEach((w, i) => Module.setValue(argv + 4 * i, w, 'i32'));
  Module.setValue(argv + 4 * words.length, 0, 'i32');
  Module.ccall('main', 'number', ['number', 'number'], [words.length, argv], {async: true})
    .then((code) => end(code), (e) => {
      // exit() inside the program unwinds with its status.
      if (e && e.name === 'ExitStatus') end(e.status);
      else {
        post({type: Msg.out, stream: 'err', text: 'the program failed: ' + e});
        end(255);
      }
    });
}

// The run's start (the page's 'start' message), once it came; whenStarted
// hands it to the program's start (pre.js), which waits for it.
let started = null;
let onStart = null;
function whenStarted(go) {
  if (started) go();
  else onStart = go;
}

// Posts 'loaded' once the program waits for its start with everything it
// needs at hand: its module instantiated and every thread of its pool loaded.
// (The page gives up a threads runner that does not say so in time.)
let toldLoaded = false;
function tellLoaded(tries = 2000) {
  if (toldLoaded) return;
  const pool = Module.PThread ? Module.PThread.unusedWorkers : [];
  if (pool.every((w) => w.loaded) || tries === 0) {
    toldLoaded = true;
    clearInterval(alive);
    post({type: Msg.loaded});
  } else {
    setTimeout(() => tellLoaded(tries - 1), 5);
  }
}

// The program's script and module are the build's own: their URLs are made
// only of these names.
const kVariants = ['threads', 'single'];
const kPrograms = [];  // the page's own list (page-tables.mjs), written in as the page is laid out

let loadedAs = '';
function load(m) {
  if (!kVariants.includes(m.variant) || !kPrograms.includes(m.program)) {
    post({type: Msg.out, stream: 'err', text: `the page has no program ${JSON.stringify(String(m.program))} ` +
      `in a build ${JSON.stringify(String(m.variant))}`});
    ended = true;
    post({type: Msg.exit, code: 255, put: [], append: [], remove: []});
    return false;
  }
  loadedAs = m.variant + '/' + m.program;
  const base = m.variant + '/';
  const args = [];  // filled in at the start: the program's script keeps this array
  Module = {
    arguments: args,
    mainScriptUrlOrBlob: new URL(base + m.program + '.js', self.location.href).href,
    locateFile: (path) => base + path,
    print: (text) => post({type: Msg.out, stream: 'out', text: text}),
    printErr: (text) => post({type: Msg.out, stream: 'err', text: text}),
    onRuntimeInitialized: () => {
      ready = true;
      for (const e of early) handle(e);
      early = [];
      // The text cursor blinks on the canvas.
      setInterval(() => postFrame(Module._quarvel_web_take_frame(), Msg.frame), 57);
      if (m.variant === 'single') startMain(m.program, started.args);
    },
    onExit: (code) => end(code),
    onAbort: (what) => {
      post({type: Msg.out, stream: 'err', text: 'the program failed: ' + what});
      end(255);
    },
    quarvel: {
      whenStarted: (go) => {
        tellLoaded();
        whenStarted(go);
      },
      // Drive C: as the page keeps it, the settings, and the folder the program starts in.
      prepare: (FS, ENV) => {
        const s = started;
        args.push(...s.args);
        drive.mount(FS, s.files, sync);
        setInterval(look, kLookMs);
        FS.chdir('/c');
        for (const [k, v] of Object.entries(s.env)) ENV[k] = utf8Bytes(v);
        ENV.PC_DRIVE_C = '/c';
      },
      frameReady: () => postFrame(Module._quarvel_web_take_frame(), Msg.frame),
      tone: (hz) => post({type: Msg.tone, hz}),
      title: (title) => post({type: Msg.title, title}),
      wait: (count) => {
        postFrame(Module._quarvel_web_take_now(), Msg.frame);
        post({type: Msg.wait, count: count, keys: keys()});
      },
      show: () => {
        postFrame(Module._quarvel_web_take_now(), Msg.frame);
        post({type: Msg.keys, keys: keys()});
      },
    },
  };
  // The module the page compiled: instantiated here, and handed to the threads.
  if (m.module instanceof WebAssembly.Module) {
    Module.instantiateWasm = (imports, receive) => {
      WebAssembly.instantiate(m.module, imports).then((instance) => receive(instance, m.module), (e) => {
        post({type: Msg.out, stream: 'err', text: 'the program could not be loaded: ' + e});
        end(255);
      });
      return {};
    };
  }
  self.Module = Module;
  importScripts(base + m.program + '.js');
  return true;
}

function start(m) {
  if (ended) return;
  if (!Module && !load(m)) return;
  if (loadedAs !== m.variant + '/' + m.program) {
    post({type: Msg.out, stream: 'err', text: `the page started ${m.program} in a runner made ready for ${loadedAs}`});
    end(255);
    return;
  }
  started = m;
  if (onStart) {
    const go = onStart;
    onStart = null;
    go();
  }
}

self.onmessage = (e) => {
  const m = e.data;
  if (m.type === Msg.load) {
    if (!Module && !ended) load(m);
  } else if (m.type === Msg.start) {
    start(m);
  } else if (!ready) {
    early.push(m);
  } else {
    handle(m);
  }
};
})();
