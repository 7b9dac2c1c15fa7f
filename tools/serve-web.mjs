// Serves the page that tools/build-web.sh made, on the loopback address, with
// the headers that make the page cross-origin isolated (so WebAssembly
// threads can run) and its content security policy.
// Usage: node tools/serve-web.mjs [folder] [port] [--plain]
//   port 0: any free one; --plain (or --not-isolated): without those headers,
//   as a plain static host serves the page (its service worker then gives it
//   the isolation and the policy)
//
// Only the page's own files are served: the files at the folder's top and
// those of its program folders, never the build folders beside them, nothing
// a link leads to outside the folder, and only to a Host of this machine's
// own names (a site that rebinds its name to 127.0.0.1 gets nothing).
import {createServer} from 'node:http';
import {readFile, realpath, stat} from 'node:fs/promises';
import {extname, relative, resolve, sep} from 'node:path';

const root = resolve(process.argv[2] || 'build-web');
const port = Number(process.argv[3] && !process.argv[3].startsWith('--') ? process.argv[3] : 8094);
const plain = process.argv.includes('--plain') || process.argv.includes('--not-isolated');
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml',
};

// The folders of the page besides its top: the programs' two builds, the
// host command's tools and the sample files.
const folders = new Set(['threads', 'single', 'tools', 'samples']);
const hosts = new Set(['localhost', '127.0.0.1', '[::1]']);

// Whether a path inside the folder, as its parts, is one of the page's files.
function pagePath(parts) {
  const name = /^[A-Za-z0-9_][A-Za-z0-9_.-]*$/;
  if (parts.length === 0 || parts.length > 2 || !parts.every((p) => name.test(p) && !p.includes('..'))) return false;
  if (parts.length === 2 && !folders.has(parts[0])) return false;
  return extname(parts[parts.length - 1]) in types;
}

// The file a request's path names, or null when it is none of the page's.
async function pageFile(urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (path === '/') path = '/index.html';
  const parts = path.split('/').slice(1);
  if (!pagePath(parts)) return null;
  // A link may lead anywhere: what it leads to must be one of the page's files too.
  let real, top;
  try {
    real = await realpath(resolve(root, ...parts));
    top = await realpath(root);
  } catch {
    return null;
  }
  if (!real.startsWith(top + sep) || !pagePath(relative(top, real).split(sep))) return null;
  if (!(await stat(real)).isFile()) return null;
  return real;
}

// The page's content security policy (web/sw.js gives it too): scripts and
// workers only from the page's own origin (WebAssembly compiled from its
// modules), no plugins, no base, no forms, no frames around it.
const policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; " +
  "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The compressed copy of a file that build-web.sh made and the request takes
// ({path, encoding}), or null: brotli before gzip, each only when the
// request's Accept-Encoding names it (or *) with a weight above 0, and only a
// file beside it of its name (no link).
const encodings = [['br', '.br'], ['gzip', '.gz']];
function accepted(header) {
  const weights = new Map();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';').map((x) => x.trim());
    if (!name) continue;
    const q = params.find((p) => p.startsWith('q='));
    weights.set(name, q ? Number(q.slice(2)) : 1);
  }
  return (name) => {
    const w = weights.has(name) ? weights.get(name) : weights.get('*');
    return typeof w === 'number' && w > 0;
  };
}
async function compressed(file, acceptEncoding) {
  const takes = accepted(acceptEncoding);
  for (const [encoding, ext] of encodings) {
    if (!takes(encoding)) continue;
    try {
      const path = file + ext;
      if ((await realpath(path)) === path && (await stat(path)).isFile()) return {path, encoding};
    } catch {
      // none of this kind
    }
  }
  return null;
}
const compressible = new Set(['.html', '.js', '.mjs', '.css', '.wasm', '.json', '.webmanifest', '.svg']);

const server = createServer(async (req, res) => {
  const headers = plain ? {'Cache-Control': 'no-cache'} : {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    'Cross-Origin-Resource-Policy': 'same-origin',
    'Content-Security-Policy': policy,
    'Cache-Control': 'no-cache',
  };
  const host = (req.headers.host || '').replace(/:\d+$/, '').toLowerCase();
  if (!hosts.has(host)) {
    res.writeHead(403, {...headers, 'Content-Type': 'text/plain'});
    res.end('this server answers only for localhost\n');
    return;
  }
  let file = null;
  try {
    // The path as sent: "%2f" is no separator of the URL, but it is one once decoded.
    file = await pageFile(new URL(req.url, 'http://localhost').pathname);
  } catch {
    file = null;
  }
  if (!file || (req.method !== 'GET' && req.method !== 'HEAD')) {
    res.writeHead(404, {...headers, 'Content-Type': 'text/plain'});
    res.end('not found\n');
    return;
  }
  try {
    const packed = compressible.has(extname(file)) ? await compressed(file, req.headers['accept-encoding']) : null;
    const body = await readFile(packed ? packed.path : file);
    const encoded = compressible.has(extname(file)) ? {'Vary': 'Accept-Encoding'} : {};
    if (packed) encoded['Content-Encoding'] = packed.encoding;
    res.writeHead(200, {...headers, ...encoded, 'Content-Type': types[extname(file)], 'Content-Length': body.length});
    res.end(req.method === 'HEAD' ? undefined : body);
  } catch {
    res.writeHead(500, {...headers, 'Content-Type': 'text/plain'});
    res.end('the file could not be read\n');
  }
});
server.listen(port, '127.0.0.1', () => {
  console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/`);
});
