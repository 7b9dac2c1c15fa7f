// Drive C: in the runner (runner.js): the files the page keeps, written into
// the program's file system, and what the program changes there, for the
// page. A classic script, as the runner is (importScripts): its one name in
// the worker's global scope is QuarvelRunnerDrive.
'use strict';

// post(message, transfer) sends to the page; Msg: the kinds of message.
self.QuarvelRunnerDrive = (post, Msg) => {
  // Drive C: as the page keeps it, by name: the file's node and how many of
  // its bytes the page has. The bytes a file grows by past those go to the
  // page as a chunk at that place; a file written or cut short below them (or
  // another file under the name) goes whole.
  const kept = new Map();
  // Each file node written or cut since the last look: the lowest place touched.
  const touched = new Map();
  let anyTouched = false;
  const leftOut = new Set();  // folders made by the program, said once
  let readClose = null;       // the file system's own close, for the runner's reads

  function touch(node, at) {
    anyTouched = true;
    if (!node) return;
    const before = touched.get(node);
    touched.set(node, before === undefined ? at : Math.min(before, at));
  }

  // Bytes from..to of a file of drive C:.
  function readPart(FS, path, from, to) {
    const data = new Uint8Array(to - from);
    const stream = FS.open(path, 'r');
    try {
      let at = 0;
      while (at < data.length) {
        const n = FS.read(stream, data, at, data.length - at, from + at);
        if (n <= 0) break;
        at += n;
      }
      return at === data.length ? data : data.slice(0, at);
    } finally {
      (readClose || FS.close).call(FS, stream);
    }
  }

  // What changed on drive C: since the last look: the files grown (their new
  // bytes), the files written whole and the files gone. Each part is a copy
  // of its own. look: a look of the runner's, after which nothing is touched.
  function changes(FS, look) {
    if (look) anyTouched = false;
    const put = [];
    const append = [];
    const remove = [];
    const seen = new Set();
    try {
      for (const name of FS.readdir('/c')) {
        if (name === '.' || name === '..') continue;
        const path = '/c/' + name;
        const node = FS.lookupPath(path).node;
        if (FS.isDir(node.mode)) {
          if (!leftOut.has(name)) {
            leftOut.add(name);
            post({type: Msg.out, stream: 'err', text: `C:\\${name} is a folder: the page keeps no folders on drive C:`});
          }
          continue;
        }
        if (!FS.isFile(node.mode)) continue;
        seen.add(name);
        const size = FS.stat(path).size;
        const k = kept.get(name);
        const low = touched.has(node) ? touched.get(node) : Infinity;
        if (k && k.node === node && low >= k.length && size >= k.length) {
          if (size > k.length) {
            const data = readPart(FS, path, k.length, size);
            append.push({name, at: k.length, data});
            k.length += data.length;
          }
          continue;
        }
        const data = FS.readFile(path);
        kept.set(name, {node, length: data.length});
        put.push({name, data});
      }
    } catch (e) {
      post({type: Msg.out, stream: 'err', text: 'drive C: could not be read back: ' + e});
      return {put: [], append: [], remove: []};
    }
    touched.clear();
    for (const name of [...kept.keys()]) {
      if (!seen.has(name)) {
        kept.delete(name);
        remove.push(name);
      }
    }
    return {put, append, remove};
  }

  function buffers(c) {
    return [...c.put, ...c.append].map((f) => f.data.buffer);
  }

  // Drive C: as the page keeps it, written into the program's file system at
  // /c, and the file system watched: changed() after a file closed after
  // writing, deleted or renamed, which go to the page at once.
  function mount(FS, files, changed) {
    FS.mkdir('/c');
    for (const f of files) {
      if (!f.name || f.name === '.' || f.name === '..' || /[\/\\]/.test(f.name)) continue;
      FS.writeFile('/c/' + f.name, f.data);
      kept.set(f.name, {node: FS.lookupPath('/c/' + f.name).node, length: f.data.length});
    }
    // What the program writes is looked at at the runner's looks (changes)
    // and goes to the page as it grows; a file it closed after writing,
    // deleted or renamed goes at once.
    const write = FS.write, truncate = FS.truncate, close = FS.close, unlink = FS.unlink, rename = FS.rename, open = FS.open;
    readClose = close;
    FS.write = function (stream, buffer, offset, length, position) {
      const r = write.apply(this, arguments);
      // An appending write lands at the end, past what the page has.
      touch(stream.node, stream.flags & 1024 ? Infinity : (typeof position === 'number' ? position : stream.position - r));
      return r;
    };
    FS.truncate = function (path, length) {
      const r = truncate.apply(this, arguments);
      touch(typeof path === 'string' ? FS.lookupPath(path, {follow: true}).node : path, length);
      return r;
    };
    // The drive's files the run reads, told once each: a link copied of
    // the run names the page's own files it needs (a render, the sample).
    const told = new Set();
    FS.open = function () {
      const stream = open.apply(this, arguments);
      const m = /^\/c\/([^/]+)$/.exec(stream.path || '');
      if (m && (stream.flags & 3) !== 1 && !told.has(m[1])) {  // not O_WRONLY
        told.add(m[1]);
        post({type: Msg.read, name: m[1]});
      }
      return stream;
    };
    FS.close = function (stream) {
      const wrote = (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
      const r = close.apply(this, arguments);
      if (wrote) changed();
      return r;
    };
    FS.unlink = function () {
      const r = unlink.apply(this, arguments);
      changed();
      return r;
    };
    FS.rename = function () {
      const r = rename.apply(this, arguments);
      changed();
      return r;
    };
  }

  return {changes, buffers, mount, touched: () => anyTouched};
};
