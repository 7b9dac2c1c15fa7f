// Serves a folder over HTTP on the loopback address with the headers that
// make the page cross-origin isolated (so WebAssembly threads can run).
// Usage: node tools/serve-web.mjs [folder] [port] [--not-isolated]
//   port 0: any free one; --not-isolated: without those headers, as a plain
//   web server serves the page (which then runs its one-thread build)
import {createServer} from 'node:http';
import {readFile, stat} from 'node:fs/promises';
import {extname, join, normalize, resolve} from 'node:path';

const root = resolve(process.argv[2] || 'build-web');
const port = Number(process.argv[3] && !process.argv[3].startsWith('--') ? process.argv[3] : 8094);
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png', '.json': 'application/json',
};

const isolated = !process.argv.includes('--not-isolated');

const server = createServer(async (req, res) => {
  const headers = isolated ? {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    'Cross-Origin-Resource-Policy': 'same-origin',
    'Cache-Control': 'no-cache',
  } : {'Cache-Control': 'no-cache'};
  try {
    let path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    path = normalize(join(root, path));
    if (!path.startsWith(root)) throw new Error('outside');
    if ((await stat(path)).isDirectory()) path = join(path, 'index.html');
    const body = await readFile(path);
    res.writeHead(200, {...headers, 'Content-Type': types[extname(path)] || 'application/octet-stream',
      'Content-Length': body.length});
    res.end(req.method === 'HEAD' ? undefined : body);
  } catch {
    res.writeHead(404, {...headers, 'Content-Type': 'text/plain'});
    res.end('not found\n');
  }
});
server.listen(port, '127.0.0.1', () => {
  console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/`);
});
