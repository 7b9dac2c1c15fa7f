// Drive C: as the browser keeps it (IndexedDB).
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
export function assemble(records, chunks) {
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

export const drive = {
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
