// Links of runs: #program=NAME&keys=SCRIPT&args=COMMAND-LINE (and the
// pace, the scaling and the files the page made for it), copied of a run and
// started from the address.
import {readLink, withoutLastKey} from './link.mjs';
import {drive} from './drive.mjs';
import {made} from './made.mjs';
import {start} from './run.mjs';
import {console_, run, status} from './state.mjs';
import {keep, render, sampleSlides} from './tools-form.mjs';
import {Msg} from './messages.mjs';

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

export function words(line) {
  return line.split(/[\x00-\x20]+/).filter((w) => w);
}

// A link's run: the program starts at once, typing the link's keys. A link
// that names none of the page's programs, or holds more keys than a key
// script may, starts nothing.
export async function startFromLink() {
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
      worker.postMessage({type: Msg.keys});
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
