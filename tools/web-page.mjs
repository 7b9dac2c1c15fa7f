// Lays out the page in a folder beside its WebAssembly builds: copies the
// page's own files from a source folder (web/), writes the kinds of message
// (messages.mjs) into the workers, which are classic scripts, and stamps the
// service worker. The service worker keeps the page and the threads build from the
// first visit on (the one-thread build, the tools and the samples once used,
// and nothing but these files), under a digest of them all, so that a new
// build replaces what a browser kept.
// Usage: node tools/web-page.mjs SOURCE OUT
import fs from 'node:fs';
import crypto from 'node:crypto';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const [source, out] = process.argv.slice(2);
if (!source || !out) {
  console.error('usage: node tools/web-page.mjs SOURCE OUT');
  process.exit(2);
}
for (const f of fs.readdirSync(source)) fs.copyFileSync(path.join(source, f), path.join(out, f));
// The workers' table of message kinds and the runner's list of programs,
// the page's own (one source each): each worker holds the line for them,
// `const Msg = {};` and `const kPrograms = [];` (with its comment).
const {Msg} = await import(pathToFileURL(path.resolve(source, 'messages.mjs')).href);
const {kPrograms} = await import(pathToFileURL(path.resolve(source, 'page-tables.mjs')).href);
const writeIn = (worker, line, value) => {
  const file = path.join(out, worker);
  const text = fs.readFileSync(file, 'utf8');
  const at = text.indexOf('\n' + line);
  if (at < 0) {
    console.error(`web-page.mjs: ${worker} has no line "${line}"`);
    process.exit(1);
  }
  const end = text.indexOf('\n', at + 1);
  const name = line.slice('const '.length, line.indexOf(' ='));
  fs.writeFileSync(file, text.slice(0, at) + `\nconst ${name} = Object.freeze(${JSON.stringify(value)});` + text.slice(end));
};
for (const worker of ['runner.js', 'tools.js']) writeIn(worker, 'const Msg = {};', Msg);
writeIn('runner.js', 'const kPrograms = [];', kPrograms);
process.chdir(out);
const packed = (f) => /\.(br|gz)$/.test(f);  // the compressed copies: served, never kept
const listed = (d) => fs.existsSync(d) ? fs.readdirSync(d).filter((f) => !packed(f)).sort().map((f) => d + '/' + f) : [];
const page = fs.readdirSync('.').filter((f) => fs.statSync(f).isFile() && f !== 'sw.js' && !packed(f)).sort();
const kept = [...page, ...listed('threads')];
const later = [...listed('single'), ...listed('tools'), ...listed('samples')];
const hash = crypto.createHash('sha256');
for (const f of [...kept, ...later]) hash.update(f).update(fs.readFileSync(f));
const sw = fs.readFileSync('sw.js', 'utf8')
  .replace("const kVersion = 'dev';", 'const kVersion = ' + JSON.stringify(hash.digest('hex').slice(0, 16)) + ';')
  .replace('const kFiles = [];', 'const kFiles = ' + JSON.stringify(kept) + ';')
  .replace('const kLater = [];', 'const kLater = ' + JSON.stringify(later) + ';');
fs.writeFileSync('sw.js', sw);
