// Fuzzes the page's reader of its own address (web/link.mjs): the query
// (?variant=, ?monitor=, ?warm=, ?keys=) and a link's fragment
// (#program=&keys=&args=&speed=&scale=&files=&render=), and the key record
// a copied link leaves its last key out of. A bounded randomized run under node, as the
// readers in C++ have libFuzzer: inputs from the committed corpus, mutated
// and made of the address's own words, for a time budget, each checked
// against what must hold whatever an address holds. A finding is printed
// (and written to link-finding.json in the folder it runs in) and ends the
// run with exit status 1.
// Usage: node fuzz/link_fuzz.mjs [seconds, default 20] [corpus folder] [seed]
import {readdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

import {kFileSets, kFragmentMost, kFrameMost, kPrograms, kScales, kScriptMost, kSpeeds, kVariants, readLink, readQuery,
  readRender, withoutLastKey} from '../web/link.mjs';

const seconds = Number(process.argv[2] || 20);
const corpusDir = process.argv[3] || new URL('corpus/link/', import.meta.url).pathname;
const seed = Number(process.argv[4] || (Date.now() % 0x7fffffff));

// A small, seeded generator (mulberry32): a finding's run can be repeated.
let state = seed >>> 0;
function random() {
  state = (state + 0x6d2b79f5) >>> 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const below = (n) => Math.floor(random() * n);
const pick = (list) => list[below(list.length)];

class Finding extends Error {}
function check(ok, what) {
  if (!ok) throw new Finding(what);
}

const utf8 = new TextEncoder();
const oneLine = (s) => typeof s === 'string' && !/[\r\n\u2028\u2029]/.test(s) && s.length <= 400;

// The page builds its scripts' and modules' URLs of the variant (or its own
// choice) and the program (or fraktal, made ready ahead) alone: whatever the
// address, they stay the build's files of its folder.
const base = 'https://host.example/app/';
const buildFile = /^\/app\/(threads|single)\/(fraktal|palshow|diashow|unkraut|ringe)\.(js|wasm|worker\.js)$/;

function checkQuery(search) {
  const q = readQuery(search);
  check(q && typeof q === 'object', 'readQuery gives an object');
  check(Object.keys(q).sort().join() === 'keys,monitor,notes,variant,warm,warmAlways', 'readQuery: its fields');
  check(q.variant === '' || kVariants.includes(q.variant), `variant ${JSON.stringify(q.variant)}`);
  if (q.monitor !== null) {
    check(Object.keys(q.monitor).sort().join() === 'height,width', 'monitor: width and height');
    for (const v of [q.monitor.width, q.monitor.height]) {
      check(Number.isInteger(v) && v >= 1 && v <= kFrameMost, `monitor side ${v}`);
    }
  }
  check(typeof q.warm === 'boolean', 'warm is true or false');
  check(typeof q.warmAlways === 'boolean' && !(q.warmAlways && !q.warm), 'warmAlways is true or false, and only with warm');
  check(typeof q.keys === 'string' && utf8.encode(q.keys).length <= kScriptMost, 'query keys within a script');
  check(Array.isArray(q.notes) && q.notes.every(oneLine), 'notes: one short line each');
  return q;
}

function checkLink(hash) {
  const l = readLink(hash);
  if (l === null) return null;
  check(typeof l === 'object' && Object.keys(l).sort().join() === 'args,files,keys,notes,problem,program,render,scale,speed',
    'readLink: its fields');
  // The extras are the page's own values or none: no name of the address
  // reaches the tools, the settings or drive C: unchecked.
  check(l.speed === '' || kSpeeds.includes(l.speed), `speed ${JSON.stringify(l.speed)}`);
  check(l.scale === '' || kScales.includes(l.scale), `scale ${JSON.stringify(l.scale)}`);
  check(Array.isArray(l.files) && l.files.every((f) => kFileSets.includes(f)) && new Set(l.files).size === l.files.length,
    `files ${JSON.stringify(l.files)}`);
  if (l.render !== null) {
    check(Object.keys(l.render).sort().join() === 'name,scheme,view', 'render: view, scheme and name');
    check([l.render.view, l.render.scheme].every((v) => Number.isInteger(v) && v >= 0 && v <= 255), 'render: numbers 0 to 255');
    check(/^[A-Za-z0-9_-]{1,8}(\.[A-Za-z0-9_-]{1,3})?$/.test(l.render.name), `render name ${JSON.stringify(l.render.name)}`);
  }
  check(Array.isArray(l.notes) && l.notes.every(oneLine), 'link notes: one short line each');
  check(l.problem === '' || (l.speed === '' && l.scale === '' && l.files.length === 0 && l.render === null),
    'a link that cannot run takes no extras');
  check(l.program === '' || kPrograms.includes(l.program), `program ${JSON.stringify(l.program)}`);
  check(typeof l.problem === 'string' && (l.problem === '' || oneLine(l.problem)), 'problem: one short line');
  check(l.problem !== '' || kPrograms.includes(l.program), 'a link that runs names one of the programs');
  check(typeof l.args === 'string' && typeof l.keys === 'string', 'args and keys are strings');
  check(utf8.encode(l.keys).length <= kScriptMost, 'link keys within a script');
  return l;
}

// One address: its query and fragment as location gives them.
function one(address) {
  const at = address.indexOf('#');
  const search = at < 0 ? address : address.slice(0, at);
  const hash = at < 0 ? '' : address.slice(at);
  const q = checkQuery(search);
  const l = checkLink(hash);
  if (l) checkShorter(l.keys);
  // Each reader takes the other's part, or the whole, as well.
  checkQuery(address);
  checkQuery(hash);
  checkLink(address);
  checkLink(search);
  const variant = q.variant || 'threads';
  const program = l && l.problem === '' ? l.program : 'fraktal';
  for (const ext of ['js', 'wasm', 'worker.js']) {
    const url = new URL(`${variant}/${program}.${ext}`, base);
    check(url.origin === 'https://host.example' && buildFile.test(url.pathname) && !url.search && !url.hash,
      `a URL outside the build: ${url.href}`);
  }
  // The same address reads the same.
  check(JSON.stringify(readQuery(search)) === JSON.stringify(q) && JSON.stringify(readLink(hash)) === JSON.stringify(l),
    'the same address read twice');
}

// A well-formed string of any characters (no lone surrogates: a URL keeps none).
function text(most) {
  const n = below(most);
  let s = '';
  for (let i = 0; i < n; i++) {
    const r = random();
    if (r < 0.5) s += String.fromCharCode(0x20 + below(0x5f));
    else if (r < 0.6) s += pick(['<esc>', '<ret>', '<^r>', '[poll 3]', '{', '}', '%', '+', '&', '=', '#', '\\', ' ']);
    else if (r < 0.7) s += String.fromCharCode(below(0x20));
    else if (r < 0.85) s += String.fromCharCode(0x80 + below(0x780));
    else if (r < 0.95) s += String.fromCharCode(0x800 + below(0xd000 - 0x800));
    else s += String.fromCodePoint(0x10000 + below(0x100000));
  }
  return s;
}

// A record less its last key: shorter, within a script, no [poll N] left
// without its key, and nothing left of a record of one key.
function checkShorter(keys) {
  const less = withoutLastKey(keys);
  check(typeof less === 'string', 'withoutLastKey gives a string');
  if (keys === '') {
    check(less === '', 'nothing less of no keys');
    return;
  }
  check(less.length < keys.length, 'withoutLastKey takes a key off');
  check(!/\[poll [0-9]+\]$/.test(less), 'no [poll N] left without its key');
  check(utf8.encode(less).length <= kScriptMost, 'within a script');
}

// A link as the page's Copy link writes it reads back as it was.
function roundTrip() {
  const program = pick(kPrograms);
  const keys = text(40);
  const args = text(20);
  const h = new URLSearchParams();
  h.set('program', program);
  if (keys) h.set('keys', keys);
  if (args) h.set('args', args);
  const speed = random() < 0.5 ? pick(kSpeeds) : '';
  const scale = random() < 0.5 ? pick(kScales) : '';
  const render = random() < 0.5 ? `${below(256)},${below(256)}` + (random() < 0.5 ? ',BILD.PIC' : '') : '';
  const files = random() < 0.5 ? 'sample' : '';
  for (const [k, v] of [['speed', speed], ['scale', scale], ['render', render], ['files', files]]) if (v) h.set(k, v);
  const l = readLink('#' + h.toString().replaceAll('+', '%20'));
  check(l && l.program === program && l.keys === keys && l.args === args && l.problem === '',
    'a copied link reads back as it was');
  check(l.speed === speed && l.scale === scale && l.files.join() === files && l.notes.length === 0 &&
    JSON.stringify(l.render) === JSON.stringify(render ? readRender(render) : null), 'its extras read back as they were');
  // One key less: of a record of one named key and characters, the characters.
  const chars = text(10).replace(/[<>{}\[\]\r\n]/g, '');
  const key = pick(['<esc>', '<ret>', '<^r>', '<f1>', 'x', 'ü', '😀']);
  check(withoutLastKey(chars + key) === chars && withoutLastKey(`${chars}[poll ${1 + below(99)}]${key}`) === chars &&
    withoutLastKey(`${chars}{n${key}}`) === chars + '{n}' && withoutLastKey(`${chars}{${key}}`) === chars,
    `the last key of ${JSON.stringify(chars + key)} taken off`);
  const variant = pick(kVariants);
  const width = 1 + below(kFrameMost), height = 1 + below(kFrameMost);
  const q = readQuery(`?variant=${variant}&monitor=${width}x${height}`);
  check(q.variant === variant && q.monitor.width === width && q.monitor.height === height && q.notes.length === 0,
    'a valid query reads back as it was');
}

const words = ['?', '#', '&', '=', 'program', 'keys', 'args', 'speed', 'scale', 'files', 'render', 'sample', 'crt', '486',
  '31,7', '255,255,BILD.PIC', '256,1', '1,2,../x', ',',  'variant', 'monitor', 'warm', 'threads', 'single',
  ...kPrograms, 'constructor', '__proto__', 'toString', 'hasOwnProperty', 'valueOf', 'data:text/javascript,', 'blob:',
  'javascript:', 'https://example.com/', '//', '/', '..', '%2e%2e', '%2F', '%00', '%', '%2', '%ZZ', '%ED%A0%80', '%F0%9F',
  '+', ' ', 'x', 'X', '0', '1', '4096', '4097', '8000x6000', '640x480', '0x0', '-1', '1e3', '0x10', 'Infinity', 'NaN',
  '\u0000', '\u2028', '\ud800', '\udfff', 'ü', '😀', '<esc>', '[poll 1]'];

function mutate(s) {
  const times = 1 + below(6);
  for (let t = 0; t < times; t++) {
    const at = below(s.length + 1);
    switch (below(7)) {
      case 0: s = s.slice(0, at) + pick(words) + s.slice(at); break;
      case 1: s = s.slice(0, at) + s.slice(at + 1 + below(8)); break;
      case 2: {
        const end = Math.min(s.length, at + 1 + below(16));
        s = s.slice(0, end) + s.slice(at, end) + s.slice(end);
        break;
      }
      case 3: s = s.slice(0, at) + String.fromCharCode(below(0x10000)) + s.slice(at + 1); break;
      case 4: s = s.slice(0, at) + encodeURIComponent(text(6)) + s.slice(at); break;
      case 5: s = s.slice(0, at) + s.slice(at).toUpperCase(); break;
      default: s = s.slice(0, at) + pick(['&', '=', '#', '?']) + s.slice(at);
    }
  }
  return s;
}

function madeUp() {
  const parts = [pick(['', '?', '#', '?#'])];
  const n = below(10);
  for (let i = 0; i < n; i++) parts.push(pick(words), random() < 0.3 ? text(8) : '');
  return parts.join('');
}

let corpus = [];
try {
  corpus = readdirSync(corpusDir).map((f) => readFileSync(join(corpusDir, f), 'utf8'));
} catch (e) {
  console.error(`link_fuzz: no corpus in ${corpusDir}: ${e.message}`);
  process.exit(2);
}

// The limits themselves, once: a script of exactly 16 MiB of UTF-8 (of one,
// two, three and four byte characters) is taken, one byte more is not; a
// fragment one character past kFragmentMost is not decoded.
function limits() {
  for (const [ch, bytes] of [['x', 1], ['ü', 2], ['€', 3], ['😀', 4]]) {
    const fits = ch.repeat(Math.floor(kScriptMost / bytes)) + 'x'.repeat(kScriptMost % bytes);
    const encoded = encodeURIComponent(fits);
    let l = readLink('#program=ringe&keys=' + encoded);
    check(l.problem === '' && l.keys === fits, `a script of 16 MiB of ${JSON.stringify(ch)} is taken`);
    l = readLink('#program=ringe&keys=' + encoded + 'x');
    check(l.problem !== '' && l.keys === '', `a script of 16 MiB and one byte of ${JSON.stringify(ch)} is refused`);
    const q = readQuery('?keys=' + encoded + 'x');
    check(q.keys === '' && q.notes.length === 1, 'a query script past 16 MiB is left out with a line');
  }
  const long = readLink('#program=ringe&keys=' + 'x'.repeat(kFragmentMost));
  check(long.problem !== '' && long.program === '', 'a fragment past its limit is refused');
}

const inputs = [];
let runs = 0;
let current = '';
let start = 0;
try {
  current = '(the limits)';
  limits();
  start = Date.now();  // the budget is the random run's
  for (const bad of [undefined, null, 42, {}, []]) {
    current = String(bad);
    checkQuery(bad);
    check(readLink(bad) === null, 'a fragment that is no string is no link');
  }
  while (Date.now() - start < seconds * 1000) {
    for (let i = 0; i < 200; i++) {
      const r = random();
      current = r < 0.05 ? pick(corpus) : r < 0.6 ? mutate(pick(inputs.length && random() < 0.5 ? inputs : corpus)) : madeUp();
      one(current);
      if (random() < 0.2) {
        current = '(a round trip)';
        roundTrip();
      }
      runs++;
      if (inputs.length < 1000 && random() < 0.01) inputs.push(current);
    }
  }
} catch (e) {
  const what = e instanceof Finding ? e.message : `threw ${e && e.stack || e}`;
  console.log(`link_fuzz: FINDING after ${runs} inputs (seed ${seed}): ${what}`);
  const escaped = JSON.stringify(current.length > 2000 ? current.slice(0, 2000) + '…' : current)
    .replace(/[\u007f-\u009f\u2028\u2029]/g, (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
  console.log(`input: ${escaped}`);
  writeFileSync('link-finding.json', JSON.stringify({seed, what, input: current}) + '\n');
  process.exit(1);
}
console.log(`link_fuzz: seed ${seed}`);
console.log(`stat::number_of_executed_units: ${runs}`);
