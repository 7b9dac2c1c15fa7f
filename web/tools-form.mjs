// The tools' forms on the page: render, frompng and the slides, whose files
// go onto drive C:, and Show in palshow after a conversion.
import {drive} from './drive.mjs';
import {dosNameProblem} from './dos-name.mjs';
import {showDrive} from './drive-list.mjs';
import {made} from './made.mjs';
import {start} from './run.mjs';
import {run} from './state.mjs';
import {cancelTools, tool} from './tools-client.mjs';
import {Msg} from './messages.mjs';

// The tools' status line, marked as a problem or not.
export function toolsStatus(text, problem) {
  const p = document.getElementById('tools-status');
  p.textContent = text;
  p.classList.toggle('problem', !!problem);
}

// Files the tools made, onto drive C: (replacing the same names in any case).
export async function keep(files) {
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

export async function render(view, scheme, name, progress) {
  checkedName(name);
  const r = await tool({type: Msg.render, view, scheme}, progress);
  if (r.cancelled) throw new Error('render cancelled');
  if (r.error) throw new Error('render: ' + r.error);
  return r.outputs[0];
}

async function slides(picture, ops, name) {
  checkedName(name + '.SCR');
  const r = await tool({type: Msg.slides, picture, ops});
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
export function chooseImage(file) {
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
  const fit = document.getElementById('frompng-fit').value;  // by name, as --fit takes it
  const most = 512 * 1024 * 1024;  // as the host command takes
  if (fromImage.size > most) throw new Error(`frompng: ${fromImage.name}: too large (${fromImage.size} bytes; at most ${most})`);
  let image;
  try {
    image = new Uint8Array(await fromImage.arrayBuffer());
  } catch (e) {
    throw new Error(`frompng: ${fromImage.name} cannot be read (${e.message})`);
  }
  const r = await tool({type: Msg.frompng, image, name: fromImage.name, fit, dither});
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
export async function sampleSlides() {
  const picture = await render(31, 7, 'mandl00v');
  const told = await slides(picture, 'n*5,c,0,i', 'mandl00v');
  for (const f of await drive.all()) if (/^mandl00v\.(SCR|PAL)$/.test(f.name)) made.note(f.name, 'files=sample', f.data);
  return told;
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
