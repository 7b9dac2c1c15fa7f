// The page: runs one program at a time in a Web Worker (runner.js), shows its
// screen on the monitor canvas, types the page's keys into it, plays its
// speaker, and keeps drive C: in the browser (IndexedDB).
import {isProgram, kFrameMost, kScales, kSpeeds, readLink, readQuery, readRender, scriptProblem, withoutLastKey} from './link.mjs';

// The query, checked: what it holds that the page cannot take is left out,
// each with a line in the log (written again at the top of each run's).
const query = readQuery(location.search);

// --- drive C: in IndexedDB ---
//
// One record a file, {name, data}, in 'files'; what a run adds to a file
// while it writes it goes into 'chunks' as it comes, {name, at, data} (at:
// the place of its first byte), so that a file is never written whole for
// each of a program's writes. A file is its record followed by its chunks
// in order, each starting where the file so far ends; a chunk that does
// not (a lost write, a record nobody here wrote) ends the file there, so
// that what is read is always a prefix of what the program wrote. The
// chunks are merged into their files (settle) before a run and after it.
// Anything read back may be anything: a record that is not a name and its
// bytes is passed over.

// Bytes as kept: a Uint8Array, or null.
function bytesOf(value) {
  return value instanceof Uint8Array ? value : null;
}

// The files of the records and chunks as read back: [{name, data}], and the
// names of the files that had chunks.
function assemble(records, chunks) {
  const files = new Map();
  for (const r of Array.isArray(records) ? records : []) {
    const data = bytesOf(r && r.data);
    if (!r || typeof r.name !== 'string' || !data) continue;
    files.set(r.name, {name: r.name, parts: [data], length: data.length, grown: false, cut: false});
  }
  for (const c of Array.isArray(chunks) ? chunks : []) {  // by name, then place
    const data = bytesOf(c && c.data);
    const f = c && typeof c.name === 'string' ? files.get(c.name) : undefined;
    if (!f || f.cut || !data) continue;
    if (c.at !== f.length) {
      f.cut = true;
      continue;
    }
    f.parts.push(data);
    f.length += data.length;
    f.grown = true;
  }
  const out = [];
  const grown = [];
  for (const f of files.values()) {
    let data = f.parts[0];
    if (f.parts.length > 1) {
      data = new Uint8Array(f.length);
      let at = 0;
      for (const p of f.parts) {
        data.set(p, at);
        at += p.length;
      }
    }
    out.push({name: f.name, data});
    if (f.grown || f.cut) grown.push(f.name);
  }
  return {files: out, grown};
}

// The chunks of one file, as a key range of 'chunks' (keys [name, at]).
function chunksOf(name) {
  return IDBKeyRange.bound([name, -Infinity], [name, Infinity]);
}

const drive = {
  db: null,
  open() {
    if (this.db) return Promise.resolve(this.db);
    return new Promise((resolve, reject) => {
      const req = indexedDB.open('quarvel-drive-c', 2);
      req.onupgradeneeded = () => {
        const db = req.result;
        if (!db.objectStoreNames.contains('files')) db.createObjectStore('files', {keyPath: 'name'});
        if (!db.objectStoreNames.contains('chunks')) db.createObjectStore('chunks', {keyPath: ['name', 'at']});
      };
      req.onsuccess = () => {
        this.db = req.result;
        // Another page of this origin upgrading the drive: this one lets go.
        this.db.onversionchange = () => {
          this.db.close();
          this.db = null;
        };
        resolve(this.db);
      };
      req.onerror = () => reject(req.error);
    });
  },
  // work(files, chunks, t) in one transaction over both stores; resolves
  // to what work returned (a request's result, once the transaction ends).
  async tx(mode, work) {
    const db = await this.open();
    return new Promise((resolve, reject) => {
      const t = db.transaction(['files', 'chunks'], mode);
      let result;
      try {
        result = work(t.objectStore('files'), t.objectStore('chunks'), t);
      } catch (e) {
        reject(e);
        try {
          t.abort();
        } catch {}
        return;
      }
      t.oncomplete = () => resolve(result && typeof result === 'object' && 'result' in result ? result.result : result);
      t.onerror = (e) => {
        e.preventDefault();
        reject(t.error);
      };
      t.onabort = () => reject(t.error || new Error('the drive could not be written'));
    });
  },
  // Reads both stores; then(files, chunks) runs in the same transaction.
  read(mode, then) {
    return this.tx(mode, (files, chunks, t) => {
      const out = {result: undefined};
      const a = files.getAll();
      const b = chunks.getAll();
      b.onsuccess = () => {
        try {
          out.result = then(a.result, b.result, files, chunks);
        } catch (e) {
          t.abort();
        }
      };
      return out;
    });
  },
  // Every file of the drive: [{name, data}].
  all() { return this.read('readonly', (records, chunks) => assemble(records, chunks).files); },
  // The chunks merged into their files; resolves to the files.
  settle() {
    return this.read('readwrite', (records, chunks, files, chunkStore) => {
      const {files: out, grown} = assemble(records, chunks);
      if (Array.isArray(chunks) && chunks.length) {
        for (const f of out) if (grown.includes(f.name)) files.put({name: f.name, data: f.data});
        chunkStore.clear();
      }
      return out;
    });
  },
  put(name, data) {
    return this.tx('readwrite', (files, chunks) => {
      chunks.delete(chunksOf(name));
      files.put({name, data});
    });
  },
  remove(name) {
    return this.tx('readwrite', (files, chunks) => {
      chunks.delete(chunksOf(name));
      files.delete(name);
    });
  },
  replace(list) {
    return this.tx('readwrite', (files, chunks) => {
      files.clear();
      chunks.clear();
      for (const f of list) files.put({name: f.name, data: f.data});
    });
  },
  // What a run changed: files gone, files written whole, and the bytes that
  // files grew by (each at the place the file so far ends).
  apply({put = [], append = [], remove = []}) {
    if (put.length === 0 && append.length === 0 && remove.length === 0) return Promise.resolve();
    return this.tx('readwrite', (files, chunks) => {
      for (const name of remove) {
        chunks.delete(chunksOf(name));
        files.delete(name);
      }
      for (const f of put) {
        chunks.delete(chunksOf(f.name));
        files.put({name: f.name, data: f.data});
      }
      for (const c of append) chunks.put({name: c.name, at: c.at, data: c.data});
    });
  },
};

// Why a name is not one of drive C:'s (one DOS name: up to eight characters,
// a dot and up to three more, of those DOS allows in names), or '' if it is.
const dosChars = /^[A-Za-z0-9!#$%&'()\-@^_`{}~ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜáíóúñÑß]+$/;
function dosNameProblem(name) {
  if (typeof name !== 'string' || name === '') return 'an empty name';
  if (name === '.' || name === '..') return 'a folder\'s name';
  if (/[\/\\]/.test(name)) return 'a name with a folder in it';
  const m = /^([^.]*)(?:\.([^.]*))?$/.exec(name);
  if (!m) return 'more than one dot';
  const [, base, ext] = m;
  if (!base || base.length > 8 || (ext !== undefined && (ext.length === 0 || ext.length > 3)))
    return 'not a DOS name of up to 8 characters, a dot and up to 3';
  if (!dosChars.test(base) || (ext && !dosChars.test(ext))) return 'a character DOS names do not have';
  if (/^(CON|PRN|AUX|NUL|COM[1-4]|LPT[1-3])$/i.test(base)) return 'the name of a DOS device';
  return '';
}

function driveMessage(text) {
  const p = document.getElementById('drive-message');
  p.textContent = text;
  p.hidden = !text;
}

// DOS names are matched without regard to case: an upload replaces the file of
// the same name in any case, so that the drive keeps one file a DOS name. Of
// the files of one upload whose names differ only in case, the first is
// taken and the others refused, as is a file whose name DOS could not use.
async function upload(fileList) {
  const have = await drive.all();
  const refused = [];
  let badName = false;
  const taken = new Map();  // the names of this upload, by their lower case
  try {
    for (const file of fileList) {
      const problem = dosNameProblem(file.name);
      if (problem) {
        refused.push(`"${file.name}" (${problem})`);
        badName = true;
        continue;
      }
      const key = file.name.toLowerCase();
      if (taken.has(key)) {
        refused.push(`"${file.name}" (the same DOS name as "${taken.get(key)}", uploaded with it: drive C: keeps one file a name)`);
        continue;
      }
      taken.set(key, file.name);
      const data = new Uint8Array(await file.arrayBuffer());
      for (const same of have.filter((f) => f.name.toLowerCase() === key && f.name !== file.name)) await drive.remove(same.name);
      await drive.put(file.name, data);
    }
    driveMessage(refused.length ? `Not uploaded: ${refused.join(', ')}.` + (badName ? ' Drive C: keeps DOS names: up ' +
      'to 8 letters or digits, a dot and up to 3 more (such as BILD.PIC); rename the file and upload it again.' : '') : '');
  } catch (e) {
    driveMessage(`Not uploaded: ${storageProblem(e)}.`);
  }
  await showDrive();
}

// A failure of the browser's storage, in words.
function storageProblem(e) {
  const name = (e && e.name) || 'Error';
  const why = name === 'QuotaExceededError' ? 'the browser\'s storage for this page is full; delete files from drive C: or free space' :
    (e && e.message) || String(e);
  return `drive C: could not be saved (${name}: ${why})`;
}

function download(name, data, type) {
  const url = URL.createObjectURL(new Blob([data], {type: type || 'application/octet-stream'}));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// The drive's list again, at most once a second while a run writes.
let driveShown = 0;
let driveTimer = 0;
function showDriveSoon() {
  if (driveTimer) return;
  driveTimer = setTimeout(() => {
    driveTimer = 0;
    driveShown = performance.now();
    showDrive().catch(() => {});
  }, Math.max(0, driveShown + 1000 - performance.now()));
}

async function showDrive() {
  const files = (await drive.all()).sort((a, b) => a.name.localeCompare(b.name));
  const body = document.getElementById('drive-files');
  body.textContent = '';
  for (const f of files) {
    const tr = document.createElement('tr');
    const name = document.createElement('td');
    const problem = dosNameProblem(f.name);
    name.textContent = 'C:\\' + f.name + (problem ? ` (not used: ${problem})` : '');
    const size = document.createElement('td');
    size.className = 'size';
    size.textContent = f.data.length.toLocaleString('en') + ' bytes';
    const actions = document.createElement('td');
    const get = document.createElement('button');
    get.textContent = 'Download';
    get.dataset.file = f.name;
    get.onclick = () => download(f.name.split(/[\/\\]/).pop() || 'unnamed', f.data);
    const del = document.createElement('button');
    del.textContent = 'Delete';
    del.onclick = async () => {
      if (!confirm('Delete C:\\' + f.name + ' from this browser?')) return;
      await drive.remove(f.name);
      await showDrive();
    };
    actions.append(get, ' ', del);
    tr.append(name, size, actions);
    body.appendChild(tr);
  }
  document.getElementById('drive-empty').hidden = files.length > 0;
}

// --- the speaker: a square wave through Web Audio, started by the first key ---

const speaker = {
  ctx: null, osc: null, gain: null, hz: 0, volume: 1, muted: false,
  start() {
    if (this.ctx) {
      if (this.ctx.state === 'suspended') this.ctx.resume();
      return;
    }
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    this.ctx = new AC();
    this.osc = this.ctx.createOscillator();
    this.osc.type = 'square';
    this.gain = this.ctx.createGain();
    this.gain.gain.value = 0;
    this.osc.connect(this.gain).connect(this.ctx.destination);
    this.osc.start();
    this.tone(this.hz);
  },
  tone(hz) {
    this.hz = hz;
    if (!this.ctx) return;
    const t = this.ctx.currentTime;
    if (hz > 0 && hz < this.ctx.sampleRate / 2) {
      this.osc.frequency.setValueAtTime(hz, t);
      this.gain.gain.setValueAtTime(this.muted ? 0 : 0.08 * this.volume, t);
    } else {
      this.gain.gain.setValueAtTime(0, t);
    }
  },
};

// --- the monitor ---

const canvas = document.getElementById('monitor');
const ctx2d = canvas.getContext('2d', {alpha: false});
const scratch = document.createElement('canvas');  // the frame at its own size
const fixedSize = query.monitor;

// The canvas keeps one canvas pixel per device pixel of the 4:3 box it fills,
// up to kFrameMost on its long side: past that (an 8K screen in full screen)
// the browser scales the canvas up, and the program's memory holds the frame.
function fitCanvas() {
  let w, h;
  if (fixedSize) {
    w = fixedSize.width;
    h = fixedSize.height;
    canvas.style.width = w / devicePixelRatio + 'px';
    canvas.style.height = h / devicePixelRatio + 'px';
  } else {
    const r = canvas.getBoundingClientRect();
    w = Math.max(1, Math.round(r.width * devicePixelRatio));
    h = Math.max(1, Math.round(r.height * devicePixelRatio));
    const over = Math.max(w, h) / kFrameMost;
    if (over > 1) {
      w = Math.max(1, Math.min(kFrameMost, Math.round(w / over)));
      h = Math.max(1, Math.min(kFrameMost, Math.round(h / over)));
    }
  }
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
    if (lastFrame) draw(lastFrame);
    else blank();
  }
  run.worker?.postMessage({type: 'size', width: w, height: h});
}

function blank() {
  ctx2d.fillStyle = '#000';
  ctx2d.fillRect(0, 0, canvas.width, canvas.height);
}

let lastFrame = null;
let framesDrawn = 0;

// A frame as the web host drew it for the canvas: the 4:3 picture at (x, y),
// black around. One drawn for another canvas size (the canvas was resized
// meanwhile) is stretched until the host sends one that fits.
function draw(frame) {
  lastFrame = frame;
  const img = new ImageData(new Uint8ClampedArray(frame.rgba.buffer), frame.width, frame.height);
  blank();
  if (frame.x + frame.width <= canvas.width && frame.y + frame.height <= canvas.height) {
    ctx2d.putImageData(img, frame.x, frame.y);
  } else {
    scratch.width = frame.width;
    scratch.height = frame.height;
    scratch.getContext('2d').putImageData(img, 0, 0);
    ctx2d.drawImage(scratch, 0, 0, canvas.width, canvas.height);
  }
  framesDrawn++;
}

// The screen as it stands, one PNG pixel per screen pixel.
function saveShot(frame) {
  const c = document.createElement('canvas');
  c.width = frame.width;
  c.height = frame.height;
  c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(frame.rgba.buffer), frame.width, frame.height), 0, 0);
  c.toBlob((blob) => {
    run.shots++;
    download(`quarvel-${run.program}-${run.shots}.png`, blob, 'image/png');
    status(`saved quarvel-${run.program}-${run.shots}.png`);
  }, 'image/png');
}

// --- a run ---

const run = {
  worker: null, program: '', state: 'idle', code: null, waits: 0, shots: 0, title: '',
  out: [], saves: Promise.resolve(), storageError: '', args: [], keys: '', script: '',
};

function status(extra) {
  const s = document.getElementById('status');
  let text;
  if (run.worker && run.paused) text = `${run.title || run.program}: paused (any key goes on)`;
  else if (run.state === 'running') text = `${run.title || run.program}: running`;
  else if (run.state === 'waiting') text = `${run.title || run.program}: waiting for a key`;
  else if (run.state === 'ended') text = `${run.program} ended with exit code ${run.code}`;
  else text = 'Choose a program and press Run.';
  const notes = [run.storageError, extra].filter((x) => x);
  s.textContent = notes.length ? `${text} — ${notes.join('; ')}` : text;
  s.classList.toggle('problem', !!run.storageError);
  document.getElementById('stop').disabled = !run.worker;
  document.getElementById('copy-link').disabled = !run.program;
  document.getElementById('shot').disabled = !run.worker;
  for (const b of document.querySelectorAll('button.run')) b.disabled = !!run.worker;
  document.querySelector('main').classList.toggle('running', !!run.worker);
}

function console_(stream, text) {
  run.out.push(text);
  const log = document.getElementById('log');
  log.textContent += (stream === 'err' ? '! ' : '') + text + '\n';
  log.scrollTop = log.scrollHeight;
}

// What the query held that the page left out, in the log.
function queryNotes() {
  const log = document.getElementById('log');
  for (const note of query.notes) log.textContent += '! ' + note + '\n';
}

function settings() {
  const env = {};
  const upload = document.getElementById('upload-ms').value.trim();
  if (upload !== '') env.PC_UPLOAD_MS = upload;
  env.PC_SCALE = document.getElementById('scale').value;
  env.PC_SPEED = document.getElementById('speed').value;
  const keys = run.script || query.keys;
  if (keys) env.PC_KEYS = keys;
  return env;
}

// Saves what the run changed on drive C:, after the saves before; the first
// failure is told once and stays in the run's status. The chunks of a long
// run are merged into their files now and then, so that reading the drive
// stays quick.
const kSettleChunks = 1000;
function save(changes) {
  run.chunks = (run.chunks || 0) + (changes.append ? changes.append.length : 0);
  const settle = run.chunks >= kSettleChunks;
  if (settle) run.chunks = 0;
  const saved = run.saves.then(() => drive.apply(changes)).then(() => settle && drive.settle()).catch((e) => {
    if (run.storageError) return;
    run.storageError = storageProblem(e);
    console_('err', run.storageError);
    status();
  });
  run.saves = saved;
  return saved;
}

function pageVariant() {
  if (givenUp) return 'single';
  return query.variant || chosen.variant;
}

// --- threads or one thread: what this browser can do, tried ---

// The build the page picks by itself: threads where what they need works
// (web/probe.js tries it in a worker, as the runner is), else one thread; and
// why, in words for the page.
const chosen = {variant: 'single', why: ''};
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
const choice = chooseVariant().then((r) => Object.assign(chosen, r));

// A threads runner that falls silent before its pool of threads has loaded
// (a browser may hold it in new Worker() for good while it makes the pool;
// a runner that works says it is alive twice a second) is given up: from then
// on the page runs the one-thread build, and a run that was waiting for it
// starts again on one thread.
const kSilence = 10000;
let givenUp = '';
function newRunner() {
  const worker = new Worker('runner.js');
  worker.lastHeard = performance.now();
  worker.addEventListener('message', (e) => {
    worker.lastHeard = performance.now();
    if (e.data.type === 'loaded') worker.poolLoaded = true;
  });
  return worker;
}
function watchPool(worker, variant) {
  if (variant !== 'threads') return;
  worker.lastHeard = performance.now();
  const timer = setInterval(() => {
    if (worker.poolLoaded || worker.ended) {
      clearInterval(timer);
      return;
    }
    if (performance.now() - worker.lastHeard < kSilence) return;
    clearInterval(timer);
    givenUp = `the threads' pool did not start: its runner was silent for ${kSilence / 1000} s`;
    worker.terminate();
    worker.ended = true;
    if (warm.worker === worker) {
      const program = warm.program;
      Object.assign(warm, {worker: null, program: '', variant: '', loaded: false});
      prepareRunner(program);
    } else if (run.worker === worker) {
      run.worker = null;
      const {program, args, script} = run;
      start(program, args, script);
      console_('err', `${givenUp}; the run started again on one thread`);
    }
  }, 500);
}

function variantText(variant) {
  if (variant === 'threads') {
    return `WebAssembly threads (${navigator.hardwareConcurrency} cores)` +
      (query.variant ? ', as the link asks' : '') + (chosen.why ? ` — ${chosen.why}` : '');
  }
  return `one thread (${givenUp || (query.variant ? 'as the link asks' : chosen.why)})`;
}

// --- a quick start: a runner made ready ahead ---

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
const warm = {worker: null, program: '', variant: '', loaded: false};
// A device with little memory or few cores (a phone, most tablets): the
// browser tells less than 4 GiB (navigator.deviceMemory, where it tells
// it) or 4 cores or fewer. There no runner is loaded ahead before the first
// Run (a loaded fraktal holds its 128 MiB and a thread a core). ?warm=1
// loads one ahead on any device, ?warm=0 on none.
const leanDevice = (typeof navigator.deviceMemory === 'number' && navigator.deviceMemory < 4) ||
  (navigator.hardwareConcurrency || 1) <= 4;
// A hidden page keeps no runner loaded ahead: the program it was for, to
// load again when the page is shown.
let warmAway = '';
function dropWarm() {
  warm.worker?.terminate();
  if (warm.worker) warm.worker.ended = true;
  Object.assign(warm, {worker: null, program: '', variant: '', loaded: false});
}
function prepareRunner(program) {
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
    if (e.data.type === 'loaded') warm.loaded = true;
    else if (e.data.type === 'exit') dropWarm();  // it failed to load: the next run starts afresh
  };
  worker.onerror = (e) => {
    e.preventDefault();
    if (warm.worker === worker) dropWarm();
  };
  compiled(variant, program).then((module) => {
    if (worker.ended) return;
    try {
      worker.postMessage({type: 'load', program, variant, module});
    } catch {
      worker.postMessage({type: 'load', program, variant});  // a browser that cannot hand a module over
    }
    watchPool(worker, variant);
  });
}
// The runner for a run: the one made ready, if it is of that program.
function takeRunner(program, variant) {
  if (warm.worker && warm.program === program && warm.variant === variant) {
    const worker = warm.worker;
    Object.assign(warm, {worker: null, program: '', variant: '', loaded: false});
    return worker;
  }
  dropWarm();
  return newRunner();  // it loads the program at the start
}

// Starts a program with its command line (words) and the key script it is to
// type first (a link's), if any.
async function start(program, args, script) {
  if (run.worker || run.saving || run.starting) return;
  // Only the page's own programs (their scripts' URLs are made of the name),
  // and a key script that the machine takes.
  if (!isProgram(program)) {
    status(`the page has no program ${JSON.stringify(String(program))}`);
    return;
  }
  const problem = scriptProblem(script || query.keys);
  if (problem) {
    status(`${program} not started: its key script ${problem}`);
    return;
  }
  // The new run's state at once: nothing of the last run's may be taken for it.
  Object.assign(run, {program, args: args || [], script: script || '', keys: script || '', state: 'running', code: null,
    waits: 0, title: program, out: [], paused: false, read: new Set(), speed: document.getElementById('speed').value, firstTone: 0, firstFrame: 0, starting: true, saves: Promise.resolve(), chunks: 0, storageError: '',
    started: performance.now()});
  lastFrame = null;
  blank();
  document.getElementById('log').textContent = '';
  queryNotes();
  let files;
  try {
    await choice;
    files = await drive.settle();  // what a run cut short left in chunks, merged
  } catch (e) {
    run.state = 'ended';
    run.code = null;
    run.starting = false;
    run.storageError = `drive C: could not be read (${e && e.name}: ${e && e.message})`;
    status();
    return;
  }
  run.starting = false;
  // Records that are no DOS name stay out of the run (and out of its folder).
  files = files.filter((f) => {
    const problem = dosNameProblem(f.name);
    if (problem) console_('err', `C:\\${f.name} left out of the run: ${problem}`);
    return !problem;
  });
  const variant = pageVariant();
  document.getElementById('variant').textContent = variantText(variant);
  const worker = takeRunner(program, variant);
  run.worker = worker;
  worker.onmessage = (e) => onMessage(worker, e.data);
  worker.onerror = (e) => {
    if (run.worker !== worker) return;
    e.preventDefault();
    if (run.state !== 'ended') console_('err', 'the program failed: ' + (e.message || 'worker error'));
    endHard(worker, 'the program failed');
  };
  worker.postMessage({
    type: 'start', program, variant, args, env: settings(),
    files: files.map((f) => ({name: f.name, data: f.data})),
  });
  watchPool(worker, variant);
  showKeys(program);
  fitCanvas();
  canvas.focus({preventScroll: true});
  status();  // the page's layout for a run first, then the monitor into view
  document.getElementById('screen').scrollIntoView({block: 'start'});
}

// A run that cannot end itself: what it wrote up to a moment before is kept.
function endHard(worker, why) {
  worker.terminate();
  worker.ended = true;
  run.worker = null;
  run.code = 255;
  run.state = 'ended';
  speaker.tone(0);
  status(why);
  prepareRunner(run.program);
}

async function onMessage(worker, m) {
  if (run.worker !== worker) return;
  switch (m.type) {
    case 'frame':
      if (!run.firstFrame) run.firstFrame = (performance.now() - run.started) / 1000;
      draw(m);
      break;
    case 'shot':
      if (shotWaiters.length) shotWaiters.shift()(m);
      else saveShot(m);
      break;
    case 'tone':
      if (m.hz && !run.firstTone) run.firstTone = (performance.now() - run.started) / 1000;
      speaker.tone(m.hz);
      break;
    case 'title':
      run.title = m.title;
      document.title = `${m.title} — Quarvel '94`;
      status();
      break;
    case 'keys':
      run.keys = m.keys;
      break;
    case 'read':
      run.read.add(m.name);
      break;
    case 'wait':
      run.keys = m.keys;
      run.waits = m.count;
      run.state = 'waiting';
      status();
      break;
    case 'out': console_(m.stream, m.text); break;
    case 'files':
      await save(m);
      showDriveSoon();
      break;
    case 'exit':
      run.seconds = (performance.now() - run.started) / 1000;
      speaker.tone(0);
      worker.terminate();
      worker.ended = true;
      run.worker = null;
      run.code = m.code;
      if (typeof m.keys === 'string') run.keys = m.keys;
      run.paused = false;
      run.saving = true;  // no run starts before the drive is saved
      try {
        await save(m);
        await drive.settle().catch(() => {});  // the next run settles what is left
      } finally {
        run.saving = false;
      }
      await showDrive().catch(() => {});
      run.state = 'ended';
      document.title = "Quarvel '94";
      status();
      prepareRunner(run.program);
      break;
  }
}

function stop() {
  const worker = run.worker;
  if (!worker) return;
  worker.postMessage({type: 'stop'});
  // A program that does not come back to its keyboard is ended the hard way.
  setTimeout(() => {
    if (run.worker === worker) endHard(worker, 'stopped; drive C: holds what it had written');
  }, 3000);
}

// A page put away (another tab, a closed tab, a phone's home screen) may not
// come back: the run's files as they stand are saved now.
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') run.worker?.postMessage({type: 'sync'});
});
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
addEventListener('pagehide', () => run.worker?.postMessage({type: 'sync'}));

// --- the keyboard ---

// A key for the program, as the web host takes it: a key's name (Escape,
// Enter, ArrowRight ...) or one character, and the modifiers (1 Ctrl, 2 Alt,
// 4 AltGr). A Ctrl set on the on-screen keys goes with the next key.
function sendKey(name, ch, mods) {
  speaker.start();
  if (ctrlNext) {
    mods |= 1;
    setCtrl(false);
  }
  if (!run.worker) return;
  run.worker.postMessage({type: 'key', name, ch, mods});
  keySent(name, ch, mods);
}

// The run's state as the key changes it: the program goes on from its wait;
// Pause halts the machine until the next key (Ctrl+Pause is Ctrl-Break).
const kNamedKeys = new Set(['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12', 'ArrowUp', 'ArrowDown',
  'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete', 'Escape', 'Enter', 'Tab', 'Backspace',
  'Pause', 'Cancel']);
function keySent(name, ch, mods) {
  // Keys the PC has no key for (Ctrl, Shift, Alt alone, Caps Lock, the
  // browser's Ctrl shortcuts) reach no program.
  const ctrlOnly = (mods & 1) && !(mods & 6);
  if (!kNamedKeys.has(name) && !(ch && !(ctrlOnly && !/^[A-Za-z]$/.test(String.fromCodePoint(ch))))) return;
  if (run.paused) {
    run.paused = false;  // the pause takes the key: a wait goes on waiting
  } else if (name === 'Pause' && !(mods & 1)) {
    run.paused = true;
  } else if (run.state === 'waiting') {
    run.state = 'running';
  } else {
    return;
  }
  status();
}

// A key event from the monitor or the typing field, as the keyboard gave it.
function keyEvent(e) {
  if (e.metaKey) return false;
  if (leavesMonitor(e)) return false;
  if (e.key === 'F5' && e.ctrlKey && !e.altKey) {
    e.preventDefault();
    if (run.worker) run.worker.postMessage({type: 'shot'});
    return true;
  }
  const chars = [...e.key];
  const one = chars.length === 1;
  const mods = (e.ctrlKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.getModifierState('AltGraph') ? 4 : 0);
  e.preventDefault();
  sendKey(one ? '' : e.key, one ? chars[0].codePointAt(0) : 0, mods);
  return true;
}

canvas.addEventListener('keydown', keyEvent);
canvas.addEventListener('pointerdown', () => speaker.start());

// --- the on-screen keys, fitted to the running program ---

// A key: [label, key, meaning]; key is a character, a key's name, or '^x' for Ctrl+x.
const anyKey = ['Return', 'Enter', 'any key'];
const esc = ['Esc', 'Escape', 'end'];
const keySets = {
  fraktal: [['', [['Esc', 'Escape', 'stop / end'], anyKey]]],
  palshow: [
    ['', [esc, anyKey, ['#', '#', 'set an entry'], ['→', 'ArrowRight', 'cursor right']]],
    ['Rotate the palette', [['n', 'n', 'one step'], ['N', 'N', '256 steps'], ['M', 'M', 'until a key']]],
    ['Rotate one colour', [['r', 'r', 'red'], ['g', 'g', 'green'], ['b', 'b', 'blue'],
      ['R', 'R', 'red 256×'], ['G', 'G', 'green 256×'], ['B', 'B', 'blue 256×'],
      ['^R', '^r', 'red until a key'], ['^G', '^g', 'green until a key'], ['^B', '^b', 'blue until a key']]],
    ['Brighter', [['i', 'i', 'all one step'], ['I', 'I', 'all 64×'], ['^I', '^i', 'all until a key'],
      ['j', 'j', 'red'], ['k', 'k', 'green'], ['l', 'l', 'blue'],
      ['J', 'J', 'red 64×'], ['K', 'K', 'green 64×'], ['L', 'L', 'blue 64×'],
      ['^J', '^j', 'red until a key'], ['^K', '^k', 'green until a key'], ['^L', '^l', 'blue until a key']]],
    ['Swap colours, confuse, restore', [['0', '0', 'swap red, green'], ['1', '1', 'swap green, blue'],
      ['2', '2', 'swap blue, red'], ['c', 'c', 'confuse once'], ['C', 'C', 'confuse 768×'], ['X', 'X', 'confuse until a key'],
      ['p', 'p', 'upload again'], ['P', 'P', 'picture’s palette'], ['@', '@', 'restore both']]],
    ['Entry (#): number, red, green, blue, each with Return (0, 1, 2 above)', [...'3456789'.split('').map((d) => [d, d, 'digit']),
      ['-', '-', 'minus'], ['$', '$', 'hex number'], ['⌫', 'Backspace', 'Backspace'], ['Return', 'Enter', 'ends a number']]],
  ],
  diashow: [['', [esc, ['Return', 'Enter', 'next']]]],
  unkraut: [['', [esc, ['Return', 'Enter', 'next year'], ['Space', ' ', 'one step'], ['→', 'ArrowRight', 'cursor right']]]],
  ringe: [['', [esc, anyKey]]],
};

let ctrlNext = false;
function setCtrl(on) {
  ctrlNext = on;
  const b = document.getElementById('ctrl');
  b.setAttribute('aria-pressed', String(on));
  b.classList.toggle('on', on);
}

function pressKey(key) {
  if (key.length > 1 && key[0] === '^') sendKey('', key.codePointAt(1), 1);
  else if ([...key].length === 1) sendKey('', key.codePointAt(0), 0);
  else sendKey(key, 0, 0);
}

// Shown at first where the pointer is a finger; a mouse's page offers them on a button.
const coarse = matchMedia('(pointer: coarse)').matches;
let keysHidden = !coarse;
function showKeys(program) {
  const box = document.getElementById('touch-keys');
  box.textContent = '';
  for (const [title, keys] of keySets[program] || []) {
    const group = document.createElement('div');
    group.className = 'key-group';
    if (title) {
      const h = document.createElement('div');
      h.className = 'key-title';
      h.textContent = title;
      group.append(h);
    }
    for (const [label, key, meaning] of keys) {
      const b = document.createElement('button');
      b.className = 'key';
      b.dataset.key = key;
      b.title = meaning ? `${label}: ${meaning}` : label;
      const cap = document.createElement('span');
      cap.textContent = label;
      b.append(cap);
      if (meaning) {
        const m = document.createElement('small');
        m.textContent = meaning;
        b.append(m);
      }
      group.append(b);
    }
    box.append(group);
  }
  document.getElementById('touch').hidden = keysHidden || !program;
  document.getElementById('show-keys').hidden = !keysHidden || !program;
}

// Taps on the on-screen keys leave the focus where it is (the monitor keeps the keyboard).
document.getElementById('touch').addEventListener('pointerdown', (e) => {
  if (e.target.closest('button')) e.preventDefault();
});
document.getElementById('touch-keys').addEventListener('click', (e) => {
  const b = e.target.closest('button.key');
  if (b) pressKey(b.dataset.key);
});
document.getElementById('ctrl').onclick = () => setCtrl(!ctrlNext);
document.getElementById('hide-keys').onclick = () => {
  keysHidden = true;
  showKeys(run.program);
};
document.getElementById('show-keys').onclick = () => {
  keysHidden = false;
  showKeys(run.program);
};

// The system keyboard: a text field whose typing goes to the program. Phones
// name few keys in their key events, so the text typed is what counts; the
// field keeps one blank, so that Backspace has something to delete.
const typing = document.getElementById('typing');
const kBlank = ' ';
typing.value = kBlank;
document.getElementById('type').onclick = () => {
  typing.value = kBlank;
  typing.focus();
};
typing.addEventListener('keydown', (e) => {
  // Keys the phone does not name (229, "Unidentified") arrive as text.
  if (e.isComposing || e.key === 'Unidentified' || e.keyCode === 229) return;
  if ([...e.key].length === 1 && !e.ctrlKey && !e.altKey && !ctrlNext) return;  // as text, below
  keyEvent(e);
});
typing.addEventListener('input', (e) => {
  if (e.isComposing) return;
  if (e.inputType === 'deleteContentBackward') pressKey('Backspace');
  else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') pressKey('Enter');
  else if (e.data) for (const ch of e.data) pressKey(ch);
  typing.value = kBlank;
});
typing.addEventListener('compositionend', (e) => {
  for (const ch of e.data || '') pressKey(ch);
  typing.value = kBlank;
});

// --- the page ---

document.getElementById('stop').onclick = stop;
document.getElementById('shot').onclick = () => run.worker?.postMessage({type: 'shot'});
// Full screen: the monitor (with the on-screen keys when they are shown). Where
// the browser has Keyboard Lock, the keys it would keep for itself (Esc above
// all) go to the program; holding Esc leaves full screen then.
let keyboardLocked = false;
if (!(navigator.keyboard && navigator.keyboard.lock))
  document.getElementById('fullscreen').title = 'in this browser Esc leaves full screen (the on-screen keys have an Esc)';
document.getElementById('fullscreen').onclick = async () => {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
    return;
  }
  const target = keysHidden ? canvas : document.getElementById('screen');
  try {
    await target.requestFullscreen({navigationUI: 'hide'});
  } catch (e) {
    // The keys go on to the program, not to the button.
    canvas.focus({preventScroll: true});
    status('full screen refused: ' + e.message);
    return;
  }
  keyboardLocked = false;
  if (navigator.keyboard && navigator.keyboard.lock) {
    try {
      await navigator.keyboard.lock();
      keyboardLocked = true;
    } catch {
      keyboardLocked = false;
    }
  }
  canvas.focus({preventScroll: true});
  fullscreenButton();
  if (coarse) status('full screen: the on-screen Esc goes to the program; Leave full screen leaves');
  else status(keyboardLocked ? 'full screen: Esc goes to the program; hold Esc to leave'
    : `full screen: this browser keeps Esc to leave full screen (${keysHidden ? 'the on-screen keys have an Esc' : 'use the on-screen Esc'})`);
};
document.addEventListener('fullscreenchange', () => {
  fullscreenButton();
  if (document.fullscreenElement) return;
  if (keyboardLocked) navigator.keyboard.unlock();
  keyboardLocked = false;
  fullscreenButton();
  status();
});
// The Full screen button leaves full screen too (in it, with the keys).
function fullscreenButton() {
  document.getElementById('fullscreen').textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
}
// The scaling's order is the host's (sharp, pixel, smooth).
const scales = ['sharp', 'pixel', 'smooth', 'crt'];  // in the order of the host's Scale
document.getElementById('scale').onchange = (e) => {
  run.worker?.postMessage({type: 'scale', scale: scales.indexOf(e.target.value)});
  keepSettings('scale');
};
document.getElementById('upload').onchange = async (e) => {
  await upload(e.target.files);
  e.target.value = '';
};
for (const b of document.querySelectorAll('button.run')) {
  b.onclick = () => {
    const program = b.dataset.program;
    const line = document.getElementById(`args-${program}`);
    const args = line ? words(line.value) : [];
    start(program, args);
  };
}
new ResizeObserver(fitCanvas).observe(canvas);
fitCanvas();
readSettings();
soundSettings();
queryNotes();
showDrive();
status();

// For scripts driving the page (the browser tests).
// --- the host command's tools: render and slides, into drive C: ---

let toolsWorker = null;
let toolsCalls = 0;
const toolsWaiting = new Map();
const toolsProgress = new Map();  // id -> what a call's progress messages go to
const toolsAsked = new Map();  // id -> the call's message, until it is answered
// The threads tools fall silent as a threads runner may (tools.js says it is
// alive twice a second until its pool has loaded): given up the same way,
// and the calls waiting go to the one-thread tools.
function watchTools(worker) {
  worker.lastHeard = performance.now();
  const timer = setInterval(() => {
    if (worker.loaded || toolsWorker !== worker) {
      clearInterval(timer);
      return;
    }
    if (performance.now() - worker.lastHeard < kSilence) return;
    clearInterval(timer);
    givenUp = `the threads' pool did not start: the tools were silent for ${kSilence / 1000} s`;
    worker.terminate();
    toolsWorker = null;
    console_('err', `${givenUp}; they run on one thread`);
    for (const [id, message] of toolsAsked) {
      startTools();
      toolsWorker.postMessage({...message, id});
    }
  }, 500);
}
function startTools() {
  if (toolsWorker) return;
  const threads = pageVariant() === 'threads';
  const worker = new Worker(threads ? 'tools.js?threads' : 'tools.js');
  toolsWorker = worker;
  if (threads) watchTools(worker);
  worker.onmessage = (e) => {
    if ('alive' in e.data) {
      worker.lastHeard = performance.now();
      if (e.data.alive === 'loaded') worker.loaded = true;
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
function tool(message, progress) {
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
function cancelTools() {
  if (!toolsWorker) return;
  toolsWorker.terminate();
  toolsWorker = null;
  for (const done of toolsWaiting.values()) done({cancelled: true});
  toolsWaiting.clear();
  toolsProgress.clear();
  toolsAsked.clear();
}

function toolsStatus(text, problem) {
  const p = document.getElementById('tools-status');
  p.textContent = text;
  p.classList.toggle('problem', !!problem);
}

// Files the tools made, onto drive C: (replacing the same names in any case).
async function keep(files) {
  const have = await drive.all();
  await drive.apply({
    remove: have.filter((f) => files.some((n) => n.name.toLowerCase() === f.name.toLowerCase() && n.name !== f.name))
      .map((f) => f.name),
    put: files,
  });
  await showDrive();
}

let toolsBusy = false;
const toolButtons = ['render', 'frompng', 'slides', 'sample-slides'];
async function busy(what, work) {
  if (toolsBusy) return;
  toolsBusy = true;
  for (const id of toolButtons) document.getElementById(id).disabled = true;
  toolsStatus(what + '…');
  try {
    toolsStatus(await work());
  } catch (e) {
    toolsStatus(e.message, true);
  } finally {
    toolsBusy = false;
    for (const id of toolButtons) document.getElementById(id).disabled = false;
  }
}

function checkedName(name) {
  const problem = dosNameProblem(name);
  if (problem) throw new Error(`"${name}" is no name for drive C: (${problem})`);
  return name;
}

async function render(view, scheme, name, progress) {
  checkedName(name);
  const r = await tool({type: 'render', view, scheme}, progress);
  if (r.cancelled) throw new Error('render cancelled');
  if (r.error) throw new Error('render: ' + r.error);
  return r.outputs[0];
}

async function slides(picture, ops, name) {
  checkedName(name + '.SCR');
  const r = await tool({type: 'slides', picture, ops});
  if (r.error) throw new Error('slides: ' + r.error);
  await keep([{name: name + '.SCR', data: r.outputs[0]}, {name: name + '.PAL', data: r.outputs[1]}]);
  return `C:\\${name}.SCR and C:\\${name}.PAL written (${r.outputs[1].length / 768} palettes)`;
}

function number(id) {
  const v = document.getElementById(id).value.trim();
  if (!/^\d+$/.test(v) || +v > 255) throw new Error(`${id.split('-')[1]}: a whole number from 0 to 255`);
  return +v;
}

// Render's progress bar (the columns done) and its Cancel, shown while it runs.
const renderProgress = document.getElementById('render-progress');
const renderCancel = document.getElementById('render-cancel');
renderCancel.onclick = cancelTools;
document.getElementById('render').onclick = () => busy('rendering', async () => {
  const name = document.getElementById('render-name').value.trim();
  const view = number('render-view'), scheme = number('render-scheme');
  renderProgress.value = 0;
  renderProgress.hidden = renderCancel.hidden = false;
  let data;
  try {
    data = await render(view, scheme, name, (percent) => {
      renderProgress.value = percent;
      toolsStatus(`rendering… ${percent} %`);
    });
  } finally {
    renderCancel.hidden = true;
  }
  await keep([{name, data}]);
  made.note(name, `render=${view},${scheme},${name}`, data);
  return `C:\\${name} written`;
});
// frompng: the image chosen or dropped, kept until another one comes.
let fromImage = null;
function chooseImage(file) {
  if (!file) return;
  fromImage = file;
  document.getElementById('frompng-chosen').textContent = file.name;
  // A DOS name from the image's own: its first letters and digits, .PIC.
  const base = file.name.replace(/\.[^.]*$/, '').replace(/[^A-Za-z0-9_-]/g, '').slice(0, 8).toUpperCase();
  document.getElementById('frompng-name').value = (dosNameProblem(base + '.PIC') ? 'BILD' : base) + '.PIC';
  toolsStatus('');
}
document.getElementById('frompng-image').onchange = (e) => {
  chooseImage(e.target.files[0]);
  e.target.value = '';
};
const fromForm = document.getElementById('frompng-form');
fromForm.ondragover = (e) => {
  e.preventDefault();
  fromForm.classList.add('dropping');
};
fromForm.ondragleave = () => fromForm.classList.remove('dropping');
fromForm.ondrop = (e) => {
  e.preventDefault();
  fromForm.classList.remove('dropping');
  chooseImage(e.dataTransfer.files[0]);
};
document.getElementById('frompng').onclick = () => busy('converting the image', async () => {
  if (!fromImage) throw new Error('frompng: choose an image (a PNG or JPEG) first, or drop one here');
  const name = checkedName(document.getElementById('frompng-name').value.trim());
  const text = document.getElementById('frompng-dither').value.trim();
  const dither = Number(text);
  if (text === '' || !(dither >= 0 && dither <= 1)) throw new Error('frompng: dither is a number from 0 to 1');
  const fit = ['pad', 'stretch', 'crop'].indexOf(document.getElementById('frompng-fit').value);
  const most = 512 * 1024 * 1024;  // as the host command takes
  if (fromImage.size > most) throw new Error(`frompng: ${fromImage.name}: too large (${fromImage.size} bytes; at most ${most})`);
  let image;
  try {
    image = new Uint8Array(await fromImage.arrayBuffer());
  } catch (e) {
    throw new Error(`frompng: ${fromImage.name} cannot be read (${e.message})`);
  }
  const r = await tool({type: 'frompng', image, name: fromImage.name, fit, dither});
  if (r.error) throw new Error('frompng: ' + r.error);
  await keep([{name, data: r.outputs[0]}]);
  offerPalshow(name);
  return `C:\\${name} written (palshow c:\\${name} shows it)`;
});
document.getElementById('slides').onclick = () => busy('making the slides', async () => {
  const want = document.getElementById('slides-picture').value.trim().replace(/^c:\\?/i, '');
  const file = (await drive.all()).find((f) => f.name.toLowerCase() === want.toLowerCase());
  if (!file) throw new Error(`drive C: has no file "${want}" (render one, or upload a picture file)`);
  return slides(file.data, document.getElementById('slides-ops').value, document.getElementById('slides-name').value.trim());
});
document.getElementById('sample-slides').onclick = () => busy('rendering view 31 for the sample slides', async () => {
  return sampleSlides();
});
// The sample slide set onto drive C:, noted as the page's own.
async function sampleSlides() {
  const picture = await render(31, 7, 'mandl00v');
  const told = await slides(picture, 'n*5,c,0,i', 'mandl00v');
  for (const f of await drive.all()) if (/^mandl00v\.(SCR|PAL)$/.test(f.name)) made.note(f.name, 'files=sample', f.data);
  return told;
}

// --- links: #program=NAME&keys=SCRIPT&args=COMMAND-LINE ---

// The link of the current (or last) run: its program, its command line and
// every key it took so far, so that the link replays it.
function runLink(keys) {
  const h = new URLSearchParams();
  h.set('program', run.program);
  if (keys) h.set('keys', keys);
  if (run.args.length) h.set('args', run.args.join(' '));
  for (const [k, v] of linkExtras()) h.set(k, v);
  const url = new URL(location.href);
  url.hash = h.toString().replaceAll('+', '%20');
  return url.href;
}

function words(line) {
  return line.split(/[\x00-\x20]+/).filter((w) => w);
}

// A link's run: the program starts at once, typing the link's keys. A link
// that names none of the page's programs, or holds more keys than a key
// script may, starts nothing.
async function startFromLink() {
  const link = readLink(location.hash);
  if (!link) return;
  if (link.problem) {
    status(link.problem);
    return;
  }
  const line = document.getElementById(`args-${link.program}`);
  if (line) line.value = link.args;
  if (link.speed) document.getElementById('speed').value = link.speed;
  if (link.scale) document.getElementById('scale').value = link.scale;
  const notes = [...link.notes, ...(await linkFiles(link))];
  await start(link.program, line ? words(link.args) : [], link.keys);
  for (const note of notes) console_('err', note);
}

document.getElementById('copy-link').onclick = async () => {
  if (run.worker) {
    // The keys up to now, from the run itself.
    const worker = run.worker;
    await new Promise((resolve) => {
      const seen = (e) => {
        if (e.data.type !== 'keys') return;
        worker.removeEventListener('message', seen);
        resolve();
      };
      worker.addEventListener('message', seen);
      worker.postMessage({type: 'keys'});
      setTimeout(resolve, 500);
    });
  }
  driveNow = await drive.all().catch(() => []);
  const link = runLink(run.worker ? run.keys : withoutLastKey(run.keys));
  const field = document.getElementById('link');
  field.value = link;
  document.getElementById('link-box').hidden = false;
  try {
    await navigator.clipboard.writeText(link);
    status('link copied');
  } catch {
    field.select();
    status('link below: copy it from the field');
  }
};
addEventListener('hashchange', () => {
  if (!run.worker) startFromLink();
});

// --- offline, and threads from any static host ---

// The service worker keeps the page for offline use and makes it cross-origin
// isolated where the server does not. A page it did not yet answer is loaded
// once more through it (not during a run); quarvel.ready tells when the page
// is the one that stays.
let ready = false;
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

// --- the focus: the monitor keeps the keyboard while a program runs ---

// With no program running, Tab and Shift+Tab leave the monitor as they leave
// anything in the page. While one runs they are the program's keys, and
// Ctrl+Alt+Tab (with Shift: backwards) moves the focus on into the page.
function leavesMonitor(e) {
  if (e.key !== 'Tab') return false;
  if (!run.worker) return !e.ctrlKey && !e.altKey;
  if (!(e.ctrlKey && e.altKey)) return false;
  e.preventDefault();
  const all = [...document.querySelectorAll('button, input, select, textarea, a[href], [tabindex]')]
    .filter((el) => el === canvas || (!el.disabled && el.tabIndex >= 0 && el.getClientRects().length > 0 &&
      !(el.type === 'file')));
  const at = all.indexOf(canvas);
  const to = all[(at + (e.shiftKey ? all.length - 1 : 1)) % all.length];
  if (to && to !== canvas) to.focus();
  return true;
}
// The monitor's buttons hand the keyboard back to the monitor while a
// program runs, so that Space or Return after a click is the program's.
document.getElementById('screen').addEventListener('click', (e) => {
  if (e.target.closest('button') && !e.target.closest('#touch') && run.worker) canvas.focus({preventScroll: true});
});

// --- the page's settings, kept across reloads (localStorage, read as anyone's) ---

// (Called at the page's start, before a link's values are set.)
function readSettings() {
  let v;
  try {
    v = JSON.parse(localStorage.getItem('quarvel-settings') || '{}');
  } catch {
    return;
  }
  if (!v || typeof v !== 'object') return;
  if (typeof v.uploadMs === 'string' && /^[0-9]{1,4}$/.test(v.uploadMs) && +v.uploadMs <= 1000)
    document.getElementById('upload-ms').value = v.uploadMs;
  if (kSpeeds.includes(v.speed)) document.getElementById('speed').value = v.speed;
  if (kScales.includes(v.scale)) document.getElementById('scale').value = v.scale;
  if (Number.isInteger(v.volume) && v.volume >= 0 && v.volume <= 100) document.getElementById('volume').value = String(v.volume);
  if (typeof v.muted === 'boolean') setMuted(v.muted);
}
// Keeps the setting the user changed (one of uploadMs, speed, scale, volume,
// muted), and only it: a link's pace or scaling, set for its run, stays the
// link's.
function keepSettings(which) {
  const now = {
    uploadMs: () => document.getElementById('upload-ms').value.trim(),
    speed: () => document.getElementById('speed').value,
    scale: () => document.getElementById('scale').value,
    volume: () => Math.round(Number(document.getElementById('volume').value)),
    muted: () => speaker.muted,
  };
  if (!Object.hasOwn(now, which)) return;
  try {
    let v = JSON.parse(localStorage.getItem('quarvel-settings') || '{}');
    if (!v || typeof v !== 'object' || Array.isArray(v)) v = {};
    v = Object.fromEntries(Object.keys(now).filter((k) => Object.hasOwn(v, k)).map((k) => [k, v[k]]));
    v[which] = now[which]();
    localStorage.setItem('quarvel-settings', JSON.stringify(v));
  } catch {
    // storage refused (a private window): the settings last this visit
  }
}
function soundSettings() {
  speaker.volume = Number(document.getElementById('volume').value) / 100;
  speaker.tone(speaker.hz);
}
document.getElementById('upload-ms').addEventListener('change', () => keepSettings('uploadMs'));
document.getElementById('speed').addEventListener('change', () => keepSettings('speed'));
document.getElementById('volume').addEventListener('input', () => {
  soundSettings();
  keepSettings('volume');
});
function setMuted(on) {
  speaker.muted = on;
  const b = document.getElementById('mute');
  b.setAttribute('aria-pressed', String(on));
  b.textContent = on ? 'Muted' : 'Mute';
  speaker.tone(speaker.hz);
}
document.getElementById('mute').onclick = () => {
  setMuted(!speaker.muted);
  keepSettings('muted');
};

// The on-screen Pause: the machine halts until the next key.
document.getElementById('pause-key').onclick = () => pressKey('Pause');

// --- files the page made (render, the sample slide set), for links ---

// name (lower case) -> {how ('files=sample' or 'render=V,S,NAME'), sum}; the
// sum tells whether the drive's file is still the one made.
const made = {
  key: 'quarvel-made',
  read() {
    let v;
    try {
      v = JSON.parse(localStorage.getItem(this.key) || '{}');
    } catch {
      return new Map();
    }
    const out = new Map();
    if (!v || typeof v !== 'object' || Array.isArray(v)) return out;
    for (const [name, r] of Object.entries(v)) {
      if (!r || typeof r.sum !== 'string' || typeof r.how !== 'string') continue;
      if (r.how !== 'files=sample' && !(r.how.startsWith('render=') && readRender(r.how.slice(7)))) continue;
      out.set(name, {how: r.how, sum: r.sum});
    }
    return out;
  },
  note(name, how, data) {
    if (how.startsWith('render=') && !readRender(how.slice(7))) return;  // no name a link can carry
    const all = this.read();
    all.set(name.toLowerCase(), {how, sum: fileSum(data)});
    try {
      localStorage.setItem(this.key, JSON.stringify(Object.fromEntries(all)));
    } catch {
      // not kept: a link copied later leaves the files out
    }
  },
  // How the page made a file of the drive as it stands, or ''.
  how(file) {
    const r = file && this.read().get(file.name.toLowerCase());
    return r && r.sum === fileSum(file.data) ? r.how : '';
  },
};
// A file's length and FNV-1a hash: the same file or another.
function fileSum(data) {
  let h = 0x811c9dc5;
  for (let i = 0; i < data.length; i++) h = Math.imul(h ^ data[i], 0x01000193);
  return `${data.length}:${(h >>> 0).toString(16)}`;
}

// What a link of the run carries beside its program, keys and command line:
// the files it read that the page made, its pace and the scaling.
let driveNow = [];
function linkExtras() {
  const out = [];
  const hows = new Set();
  for (const name of run.read || []) {
    const how = made.how(driveNow.find((f) => f.name === name));
    if (how) hows.add(how);
  }
  if (hows.has('files=sample')) out.push(['files', 'sample']);
  const render = [...hows].find((h) => h.startsWith('render='));
  if (render) out.push(['render', render.slice(7)]);
  if (run.speed && run.speed !== 'max') out.push(['speed', run.speed]);
  const scale = document.getElementById('scale').value;
  if (scale !== 'sharp') out.push(['scale', scale]);
  return out;
}

// A link's files, made on drive C: before its run; a file of the same name the
// drive holds already is kept (the link does not overwrite the user's files).
// Returns a line for each file it could not make.
async function linkFiles(link) {
  const notes = [];
  const wanted = [];
  if (link.files.includes('sample')) wanted.push({names: ['mandl00v.SCR', 'mandl00v.PAL'], how: 'files=sample'});
  if (link.render) {
    const {view, scheme, name} = link.render;
    wanted.push({names: [name], how: `render=${view},${scheme},${name}`});
  }
  for (const w of wanted) {
    const have = await drive.all().catch(() => []);
    const same = w.names.map((n) => have.find((f) => f.name.toLowerCase() === n.toLowerCase()));
    if (same.every((f) => f && made.how(f) === w.how)) continue;  // made before
    const other = same.find((f) => f);
    if (other) {
      notes.push(`the link's ${w.how} not made: drive C: has its own C:\\${other.name}, kept`);
      continue;
    }
    status(`making ${w.names.map((n) => 'C:\\' + n).join(' and ')} for the link's run`);
    try {
      if (w.how === 'files=sample') {
        await sampleSlides();
      } else {
        const {view, scheme, name} = link.render;
        const data = await render(view, scheme, name);
        await keep([{name, data}]);
        made.note(name, w.how, data);
      }
    } catch (e) {
      notes.push(`the link's ${w.how} not made: ${e.message}`);
    }
  }
  return notes;
}

// --- after a conversion: its picture in palshow ---

function offerPalshow(name) {
  const b = document.getElementById('show-palshow');
  b.dataset.file = name;
  b.textContent = `Show C:\\${name} in palshow`;
  b.hidden = false;
}
document.getElementById('show-palshow').onclick = () => {
  const name = document.getElementById('show-palshow').dataset.file;
  if (!name || dosNameProblem(name)) return;
  if (run.worker) {
    toolsStatus('stop the running program first', true);
    return;
  }
  document.getElementById('args-palshow').value = 'c:\\' + name;
  start('palshow', ['c:\\' + name]);
};

// --- files dropped anywhere on the page ---

// A PNG or JPEG goes to frompng (its row takes its own drops); any other file
// goes to drive C: (a picture file, the slide files), as an upload.
const isImage = (f) => /^image\/(png|jpeg)$/.test(f.type) || /\.(png|jpe?g|jfif)$/i.test(f.name);
document.addEventListener('dragover', (e) => {
  if (e.dataTransfer && [...e.dataTransfer.types].includes('Files')) e.preventDefault();
});
document.addEventListener('drop', async (e) => {
  if (e.defaultPrevented || !e.dataTransfer || e.dataTransfer.files.length === 0) return;
  e.preventDefault();
  const files = [...e.dataTransfer.files];
  const image = files.find(isImage);
  const rest = files.filter((f) => !isImage(f));
  if (image) {
    chooseImage(image);
    toolsStatus(`${image.name} chosen for frompng: Convert makes a picture file of it` +
      (files.filter(isImage).length > 1 ? ' (one image at a time: the others were left)' : ''));
    document.getElementById('frompng-form').scrollIntoView({block: 'nearest'});
  }
  if (rest.length) await upload(rest);
});

const shotWaiters = [];
window.quarvel = {run, start, stop, drive, speaker, frames: () => framesDrawn, ready: () => ready,
  // The runner made ready for the next run: {program, loaded}, or null.
  warm: () => (warm.worker ? {program: warm.program, loaded: warm.loaded} : null),
  // Whether the page takes this device for a lean one (no runner loaded ahead at first).
  lean: () => leanDevice,
  keyboardLocked: () => keyboardLocked,
  // The screen as it stands, unscaled: {width, height, rgba}.
  shot: () => new Promise((resolve) => {
    shotWaiters.push(resolve);
    run.worker.postMessage({type: 'shot'});
  })};
