// What the page takes from its own address: the query (?variant=,
// ?monitor=, ?warm=, ?keys=) and a link's fragment (#program=NAME&keys=SCRIPT
// &args=LINE). The address is anyone's to write, so every value is checked
// against what the page knows, and what is not one of those is left out with
// a line saying so. Nothing here builds a URL: the page builds its scripts'
// and modules' URLs only from kPrograms and kVariants.

import {kPrograms, kScales, kSpeeds} from './page-tables.mjs';

// The page's programs and the two builds of them (build-web/NAME/).
export {kPrograms};  // programs.txt's, through the web host's tables
export const kVariants = Object.freeze(['threads', 'single']);

// The longest side of the frame the web host draws, in device pixels (the
// browser scales the canvas above it), and so of a ?monitor= size.
export const kFrameMost = 4096;

// A key script holds at most 16 MiB (of UTF-8), as the machine takes it.
export const kScriptMost = 16 * 1024 * 1024;

// A fragment longer than this is not even decoded: percent-encoding takes
// three characters a byte, and the program's name and command line some room.
export const kFragmentMost = 3 * kScriptMost + 65536;

// The UTF-8 length of a string, as the runner hands it to the program (a
// lone surrogate as three bytes).
export function utf8Length(s) {
  let n = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.length &&
      s.charCodeAt(i + 1) >= 0xdc00 && s.charCodeAt(i + 1) <= 0xdfff) {
      n += 4;
      i++;
    } else n += 3;
  }
  return n;
}

// Why a key script cannot be typed ("... is N bytes, ..."), or '' if it can.
export function scriptProblem(script) {
  const bytes = utf8Length(script);
  if (bytes <= kScriptMost) return '';
  return `is ${bytes.toLocaleString('en')} bytes, more than a key script holds (16 MiB, ` +
    `${kScriptMost.toLocaleString('en')} bytes)`;
}

// A value of the address, shortened and quoted for a one-line message: its
// control characters and line separators written as escapes.
function shown(value) {
  const s = String(value);
  return JSON.stringify(s.length > 60 ? s.slice(0, 60) + '…' : s)
    .replace(/[\u007f-\u009f\u2028\u2029]/g, (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
}

// Whether a name is one of the page's programs (by the list: "constructor",
// "__proto__" and the other names every object has are none).
export function isProgram(name) {
  return typeof name === 'string' && kPrograms.includes(name);
}

// The query: {variant ('' when the page is to choose), monitor ({width,
// height} or null), warm (false for ?warm=0), warmAlways (true for ?warm=1:
// a runner loaded ahead on any device), keys (a key script for every
// run, '' for none), notes (a line for each value left out)}.
export function readQuery(search) {
  const out = {variant: '', monitor: null, warm: true, warmAlways: false, keys: '', notes: []};
  let params;
  try {
    params = new URLSearchParams(typeof search === 'string' ? search : '');
  } catch {
    return out;
  }
  const variant = params.get('variant');
  if (variant !== null) {
    if (kVariants.includes(variant)) out.variant = variant;
    else out.notes.push(`?variant=${shown(variant)} ignored: the page's builds are threads and single`);
  }
  const monitor = params.get('monitor');
  if (monitor !== null) {
    const m = /^([1-9][0-9]{0,3})x([1-9][0-9]{0,3})$/.exec(monitor);
    if (m && +m[1] <= kFrameMost && +m[2] <= kFrameMost) out.monitor = {width: +m[1], height: +m[2]};
    else out.notes.push(`?monitor=${shown(monitor)} ignored: a monitor is WIDTHxHEIGHT, each from 1 to ${kFrameMost}`);
  }
  out.warm = params.get('warm') !== '0';
  out.warmAlways = params.get('warm') === '1';
  const keys = params.get('keys');
  if (keys) {
    const problem = scriptProblem(keys);
    if (problem) out.notes.push(`?keys= ignored: its key script ${problem}`);
    else out.keys = keys;
  }
  return out;
}

// The page's pace (the Processor choice, PC_SPEED) and scaling (PC_SCALE),
// as a link and the page's settings name them: the settings' own words.
export {kScales, kSpeeds};
// Files a link may have the page make on drive C: before its run: "sample",
// the sample slide set (mandl00v.SCR and mandl00v.PAL).
export const kFileSets = Object.freeze(['sample']);

// A render of a link: VIEW,SCHEME[,NAME], each number 0 to 255, NAME a plain
// DOS name (X when left out) that fraktal's picture file is written to.
const renderForm = /^([0-9]{1,3}),([0-9]{1,3})(?:,([A-Za-z0-9_-]{1,8}(?:\.[A-Za-z0-9_-]{1,3})?))?$/;
export function readRender(text) {
  const m = typeof text === 'string' ? renderForm.exec(text) : null;
  if (!m || +m[1] > 255 || +m[2] > 255) return null;
  return {view: +m[1], scheme: +m[2], name: m[3] || 'X'};
}

// A link's extras beside its program and keys: {speed, scale, files, render,
// notes}; a value the page cannot take is left out with a note, and the link
// runs without it.
function readExtras(h) {
  const out = {speed: '', scale: '', files: [], render: null, notes: []};
  const speed = h.get('speed');
  if (speed !== null) {
    if (kSpeeds.includes(speed)) out.speed = speed;
    else out.notes.push(`speed=${shown(speed)} ignored: the processors are ${kSpeeds.join(', ')}`);
  }
  const scale = h.get('scale');
  if (scale !== null) {
    if (kScales.includes(scale)) out.scale = scale;
    else out.notes.push(`scale=${shown(scale)} ignored: the scalings are ${kScales.join(', ')}`);
  }
  const files = h.get('files');
  if (files !== null) {
    for (const set of files.split(',')) {
      if (kFileSets.includes(set)) {
        if (!out.files.includes(set)) out.files.push(set);
      } else {
        out.notes.push(`files=${shown(set)} ignored: the page makes files=sample`);
      }
    }
  }
  const render = h.get('render');
  if (render !== null) {
    out.render = readRender(render);
    if (!out.render) out.notes.push(`render=${shown(render)} ignored: a render is VIEW,SCHEME or VIEW,SCHEME,NAME, each number 0 to 255`);
  }
  return out;
}

// A run's key record without its last key (the one that ended the run), so
// that a link copied after the end leaves the recipient's run at its last
// wait: a named key (<esc>), a character, or the last key of a {...} group
// (the group gone when it is empty), and a [poll N] left with no key after it.
export function withoutLastKey(script) {
  if (typeof script !== 'string' || script === '') return '';
  let s = script;
  let group = false;
  if (s.endsWith('}') && s.lastIndexOf('{') >= 0 && !s.slice(s.lastIndexOf('{') + 1, -1).includes('}')) {
    group = true;
    s = s.slice(0, -1);
  }
  const named = /<[^<>]*>$/.exec(s);
  if (named && !(group && named.index < s.lastIndexOf('{'))) s = s.slice(0, named.index);
  else if (!(group && s.endsWith('{'))) s = s.slice(0, -[...s].pop().length);
  if (group) {
    if (s.endsWith('{')) s = s.slice(0, -1);
    else s += '}';
  }
  return s.replace(/\[poll [0-9]+\]$/, '');
}

// A link's fragment: null when it names no program (no link), else
// {program, args, keys, problem, speed, scale, files, render, notes}: problem
// '' when the link can run, else why not (program then '' unless it is one of
// the page's); notes, a line for each extra left out.
export function readLink(hash) {
  if (typeof hash !== 'string') return null;
  const text = hash.startsWith('#') ? hash.slice(1) : hash;
  if (text.length > kFragmentMost) {
    return {program: '', args: '', keys: '', speed: '', scale: '', files: [], render: null, notes: [], problem: `the link is ${text.length.toLocaleString('en')} characters long, ` +
      `longer than a link of the largest key script (${kFragmentMost.toLocaleString('en')})`};
  }
  let h;
  try {
    h = new URLSearchParams(text);
  } catch {
    return null;
  }
  const program = h.get('program');
  if (!program) return null;
  const none = {speed: '', scale: '', files: [], render: null, notes: []};
  if (!isProgram(program)) {
    return {program: '', args: '', keys: '', problem: `the link names no program of this page: ${shown(program)}`, ...none};
  }
  const keys = h.get('keys') || '';
  const problem = scriptProblem(keys);
  return {program, args: h.get('args') || '', keys: problem ? '' : keys, problem: problem ? `the link's key script ${problem}` : '',
    ...(problem ? none : readExtras(h))};
}
