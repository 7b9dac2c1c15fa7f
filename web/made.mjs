// Files the page made (render, the sample slide set), for links: a link
// copied of a run that read one carries how to make it again.
import {readRender} from './link.mjs';

// name (lower case) -> {how ('files=sample' or 'render=V,S,NAME'), sum}; the
// sum tells whether the drive's file is still the one made.
export const made = {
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
