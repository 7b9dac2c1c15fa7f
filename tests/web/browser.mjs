// Opens the page in Debian's chromium (headless) over the DevTools protocol,
// served from build-web/ with the headers of tools/serve-web.mjs.
import {spawn} from 'node:child_process';
import {existsSync, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

// QUARVEL_CHROMIUM names the browser; else the first chromium on PATH.
export function findChromium() {
  if (process.env.QUARVEL_CHROMIUM) return process.env.QUARVEL_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = join(dir, name);
      if (existsSync(p)) return p;
    }
  }
  throw new Error('no chromium found: install it (tools/install-deps.sh --web) or set QUARVEL_CHROMIUM');
}

// Starts the server on a free port (isolated: with the headers threads
// need); resolves to {url, close}.
export function serve(folder, {isolated = true} = {}) {
  return new Promise((resolvePromise, reject) => {
    const args = [join(repo, 'tools/serve-web.mjs'), folder, '0', ...(isolated ? [] : ['--plain'])];
    const child = spawn(process.execPath, args,
      {stdio: ['ignore', 'pipe', 'inherit']});
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) resolvePromise({url: m[1], close: () => {
        if (child.exitCode === null && child.signalCode === null) child.kill();
        return gone;
      }});
    });
    const gone = new Promise((r) => child.on('exit', r));
    child.on('exit', (code) => reject(new Error('the server ended with code ' + code)));
  });
}

// profile: a folder for the browser's profile, kept when the browser closes
// (the default: a new one, removed then).
export async function launch({profile: kept} = {}) {
  const profile = kept || mkdtempSync(join(tmpdir(), 'quarvel-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: findChromium(), headless: true, args,
    userDataDir: profile, defaultViewport: null});
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    if (!kept) rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// Ends the browser as a system does that kills it (SIGKILL), with no time
// for anything; resolves once its process is gone.
export async function kill(browser) {
  const child = browser.process();
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((r) => child.once('exit', r));
  child.kill('SIGKILL');
  await gone;
}
