// Drive C:'s list on the page: its files with Download and Delete, and the
// uploads into it.
import {drive} from './drive.mjs';
import {dosNameProblem} from './dos-name.mjs';

function driveMessage(text) {
  const p = document.getElementById('drive-message');
  p.textContent = text;
  p.hidden = !text;
}

// DOS names are matched without regard to case: an upload replaces the file of
// the same name in any case, so that the drive keeps one file a DOS name. Of
// the files of one upload whose names differ only in case, the first is
// taken and the others refused, as is a file whose name DOS could not use.
export async function upload(fileList) {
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
export function storageProblem(e) {
  const name = (e && e.name) || 'Error';
  const why = name === 'QuotaExceededError' ? 'the browser\'s storage for this page is full; delete files from drive C: or free space' :
    (e && e.message) || String(e);
  return `drive C: could not be saved (${name}: ${why})`;
}

export function download(name, data, type) {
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
export function showDriveSoon() {
  if (driveTimer) return;
  driveTimer = setTimeout(() => {
    driveTimer = 0;
    driveShown = performance.now();
    showDrive().catch(() => {});
  }, Math.max(0, driveShown + 1000 - performance.now()));
}

export async function showDrive() {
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
