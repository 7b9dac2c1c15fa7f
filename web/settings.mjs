// The page's settings: the upload time, the processor, the scaling, the
// volume and Mute, kept across reloads (localStorage, read as anyone's).
import {kScales, kSpeeds} from './link.mjs';
import {speaker} from './speaker.mjs';
import {run} from './state.mjs';
import {Msg} from './messages.mjs';

// The scaling goes to the run by its name (PC_SCALE's), which the web host checks.
document.getElementById('scale').onchange = (e) => {
  run.worker?.postMessage({type: Msg.scale, scale: e.target.value});
  keepSettings('scale');
};

// The settings as the program's environment, by the names PC_ settings take.
export function settingsEnv() {
  const env = {};
  const upload = document.getElementById('upload-ms').value.trim();
  if (upload !== '') env.PC_UPLOAD_MS = upload;
  env.PC_SCALE = document.getElementById('scale').value;
  env.PC_SPEED = document.getElementById('speed').value;
  return env;
}

// (Called at the page's start, before a link's values are set.)
export function readSettings() {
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
export function soundSettings() {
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

