// Opens the page in one of three engines, headless, through one interface:
// Debian's chromium (the DevTools protocol) and firefox-esr (WebDriver BiDi),
// both driven by puppeteer-core, and WebKitGTK's MiniBrowser through
// WebKitWebDriver (W3C WebDriver over HTTP, under a display: xvfb-run -a),
// whose pages answer the few puppeteer calls the tests make (Page below);
// for a profile kept across a restart, webkit-kept.py in MiniBrowser's place.
// The page is served from build-web/ with the headers of tools/serve-web.mjs.
//
// QUARVEL_ENGINE: chromium (default), firefox, webkit or webkit-sab
// (WebKit with SharedArrayBuffer switched on: JSC_useSharedArrayBuffer=1);
// QUARVEL_CHROMIUM, QUARVEL_FIREFOX, QUARVEL_WEBKIT_DRIVER and
// QUARVEL_MINIBROWSER name the programs.
import {spawn} from 'node:child_process';
import {existsSync, mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:net';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const engines = ['chromium', 'firefox', 'webkit', 'webkit-sab'];
export const engine = process.env.QUARVEL_ENGINE || 'chromium';
if (!engines.includes(engine)) throw new Error(`QUARVEL_ENGINE is one of ${engines.join(', ')}, not "${engine}"`);

function onPath(names, variable, what) {
  if (process.env[variable]) return process.env[variable];
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of names) {
      const p = join(dir, name);
      if (existsSync(p)) return p;
    }
  }
  throw new Error(`no ${what} found: install it (tools/install-deps.sh --web) or set ${variable}`);
}
export const findChromium = () => onPath(['chromium', 'chromium-browser'], 'QUARVEL_CHROMIUM', 'chromium');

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
async function launchChromium({profile: kept} = {}) {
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

// profile: as for chromium (puppeteer writes its preferences into it, and
// keeps the folder it was given).
async function launchFirefox({profile} = {}) {
  const browser = await puppeteer.launch({browser: 'firefox', headless: true, defaultViewport: null,
    ...(profile ? {userDataDir: profile} : {}),
    executablePath: onPath(['firefox-esr', 'firefox'], 'QUARVEL_FIREFOX', 'firefox-esr'),
    extraPrefsFirefox: {
      'media.autoplay.default': 0,  // the speaker plays without a click first
      'media.autoplay.blocking_policy': 0,
      'full-screen-api.transition-duration.enter': '0 0',
      'full-screen-api.transition-duration.leave': '0 0',
      'full-screen-api.warning.timeout': 0,
    }});
  return browser;
}

// --- WebKit over W3C WebDriver ---

function freePort() {
  return new Promise((r, reject) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const {port} = s.address();
      s.close(() => r(port));
    });
    s.on('error', reject);
  });
}

const kKeys = {Enter: '\uE007', Escape: '\uE00C', Pause: '\uE00B', Control: '\uE009', Shift: '\uE008', Alt: '\uE00A',
  Backspace: '\uE003', Tab: '\uE004', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
  F1: '\uE031', F5: '\uE035', Home: '\uE011', End: '\uE010', PageUp: '\uE00E', PageDown: '\uE00F', Delete: '\uE017', Insert: '\uE016'};
const keyValue = (k) => kKeys[k] || k;

// The in-page part of evaluate: the function's source and its arguments;
// answers {v} or {e} through WebDriver's callback.
const evaluateScript = (source, args) => `const done = arguments[arguments.length - 1];
Promise.resolve().then(() => (${source})(...${JSON.stringify(args)}))
  .then((v) => done({v: v === undefined ? null : v}), (e) => done({e: String(e && e.message || e)}));`;

// Errors of the page's own scripts, gathered in the page from its load on.
const kErrorCatcher = `if (!window.__quarvelErrors) {
  window.__quarvelErrors = [];
  addEventListener('error', (e) => __quarvelErrors.push(e.message));
  addEventListener('unhandledrejection', (e) => __quarvelErrors.push(String(e.reason && e.reason.message || e.reason)));
}`;

class WebDriver {
  constructor(url, session) {
    this.url = url;
    this.session = session;
    this.current = null;
    this.queue = Promise.resolve();
    this.pages = new Set();
  }
  async command(method, path, body) {
    const r = await fetch(`${this.url}/session/${this.session}${path}`, {method,
      headers: {'content-type': 'application/json'}, body: body === undefined ? undefined : JSON.stringify(body)});
    const j = await r.json();
    if (j.value && j.value.error) throw new Error(`WebDriver ${path}: ${j.value.error}: ${j.value.message}`);
    return j.value;
  }
  // Commands of one page at a time, in that page's window.
  inWindow(handle, fn) {
    const next = this.queue.then(async () => {
      if (this.current !== handle) {
        await this.command('POST', '/window', {handle});
        this.current = handle;
      }
      return fn();
    });
    this.queue = next.catch(() => {});
    return next;
  }
}

class Element {
  constructor(page, id) {
    this.page = page;
    this.id = id;
  }
  uploadFile(...paths) {
    return this.page.call('POST', `/element/${this.id}/value`, {text: paths.join('\n')});
  }
  // As puppeteer clicks: an element out of view, or under another (the
  // page's sticky monitor), is scrolled to the middle first (WebDriver's own
  // scrolling puts it at an edge).
  async click() {
    const element = {'element-6066-11e4-a52e-4f735466cecf': this.id};
    await this.page.call('POST', '/execute/sync', {args: [element], script: `const e = arguments[0], r = e.getBoundingClientRect();
      const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      if (!top || !e.contains(top)) e.scrollIntoView({block: 'center', inline: 'center', behavior: 'instant'});`});
    try {
      await this.page.call('POST', `/element/${this.id}/click`, {});
    } catch (e) {
      // Which element, and what lay over it.
      const what = await this.page.call('POST', '/execute/sync', {args: [element],
        script: `const e = arguments[0], r = e.getBoundingClientRect();
          const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
          const name = (x) => x ? x.tagName.toLowerCase() + (x.id ? '#' + x.id : '') + (x.className ? '.' + x.className : '') : 'nothing';
          return name(e) + ' at ' + [r.left, r.top, r.width, r.height].map(Math.round) + ' under ' + name(top);`}).catch(() => '');
      e.message += ` (${what})`;
      throw e;
    }
  }
}

class Page {
  constructor(driver, handle) {
    this.driver = driver;
    this.handle = handle;
    this.keyboard = {
      down: (k) => this.actions([{type: 'keyDown', value: keyValue(k)}]),
      up: (k) => this.actions([{type: 'keyUp', value: keyValue(k)}]),
      press: (k) => this.actions([{type: 'keyDown', value: keyValue(k)}, {type: 'keyUp', value: keyValue(k)}]),
      type: (text) => this.actions([...text].flatMap((c) => [{type: 'keyDown', value: c}, {type: 'keyUp', value: c}])),
    };
  }
  call(method, path, body) {
    return this.driver.inWindow(this.handle, () => this.driver.command(method, path, body));
  }
  actions(keys) {
    return this.call('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions: keys}]});
  }
  on() {}  // the page's errors: pageErrors() reads them from the page
  async goto(url) {
    await this.call('POST', '/url', {url});
    await this.catchErrors();
  }
  async reload() {
    await this.call('POST', '/refresh', {});
    await this.catchErrors();
  }
  catchErrors() {
    return this.call('POST', '/execute/sync', {script: kErrorCatcher, args: []});
  }
  async evaluateSource(source, args) {
    const r = await this.call('POST', '/execute/async', {script: evaluateScript(source, args), args: []});
    if (r && 'e' in r) throw new Error(`in the page: ${r.e}`);
    return r ? r.v : r;
  }
  evaluate(fn, ...args) {
    return this.evaluateSource(fn.toString(), args);
  }
  $eval(selector, fn, ...args) {
    return this.evaluateSource(`(s, ...a) => {
      const e = document.querySelector(s);
      if (!e) throw new Error('no element ' + s);
      return (${fn.toString()})(e, ...a);
    }`, [selector, ...args]);
  }
  $$eval(selector, fn, ...args) {
    return this.evaluateSource(`(s, ...a) => (${fn.toString()})([...document.querySelectorAll(s)], ...a)`, [selector, ...args]);
  }
  async $(selector) {
    const found = await this.call('POST', '/elements', {using: 'css selector', value: selector});
    return found.length ? new Element(this, Object.values(found[0])[0]) : null;
  }
  async click(selector) {
    const e = await this.$(selector);
    if (!e) throw new Error('no element ' + selector);
    await e.click();
  }
  focus(selector) {
    return this.$eval(selector, (e) => e.focus());
  }
  select(selector, value) {
    return this.$eval(selector, (e, v) => {
      e.value = v;
      e.dispatchEvent(new Event('input', {bubbles: true}));
      e.dispatchEvent(new Event('change', {bubbles: true}));
    }, value);
  }
  async waitForFunction(fn, options = {}, ...args) {
    const timeout = options.timeout ?? 30000;
    const every = typeof options.polling === 'number' ? options.polling : 50;
    const t0 = Date.now();
    for (;;) {
      let got;
      try {
        got = await this.evaluateSource(fn.toString(), args);
      } catch (e) {
        if (!/JavaScript error|in the page|stale|no such/.test(e.message)) throw e;  // mid-navigation
      }
      if (got) return got;
      if (Date.now() - t0 > timeout) throw new Error(`waiting for ${fn.toString().slice(0, 80)} timed out after ${timeout} ms`);
      await new Promise((r) => setTimeout(r, every));
    }
  }
  async waitForNavigation() {
    await new Promise((r) => setTimeout(r, 300));
    await this.waitForFunction(() => document.readyState === 'complete', {timeout: 30000});
    await this.catchErrors();
  }
  // The window's size, so that the page has about the viewport asked for.
  async setViewport({width, height}) {
    const [w, h] = await this.evaluate(() => [outerWidth - innerWidth, outerHeight - innerHeight]);
    await this.call('POST', '/window/rect', {width: width + w, height: height + h});
  }
  // The others out of sight, as a tab brought to the front puts them (each
  // page is a window of its own here: the others are minimised).
  async bringToFront() {
    for (const other of this.driver.pages) {
      if (other !== this) await other.call('POST', '/window/minimize', {});
    }
    await this.call('POST', '/window', {handle: this.handle});
  }
  async close() {
    await this.driver.inWindow(this.handle, () => this.driver.command('DELETE', '/window'));
    this.driver.pages.delete(this);
    this.driver.current = null;
  }
  async screenshot(selector) {
    const e = await this.$(selector);
    return Buffer.from(await this.call('GET', `/element/${e.id}/screenshot`), 'base64');
  }
  errorsInPage() {
    return this.evaluate(() => window.__quarvelErrors || []);
  }
}

// profile: a folder for the website data, kept: MiniBrowser keeps none under
// automation, so the browser is then webkit-kept.py (the same WebKitGTK
// through its GObject bindings, with a data folder).
async function launchWebKit({sharedArrayBuffer = engine === 'webkit-sab', deviceScaleFactor, profile} = {}) {
  const port = await freePort();
  const env = {...process.env};
  if (sharedArrayBuffer) env.JSC_useSharedArrayBuffer = '1';
  // GTK's scale of the whole window: WebDriver sets no device pixel ratio.
  if (deviceScaleFactor) env.GDK_SCALE = String(deviceScaleFactor);
  if (profile) env.QUARVEL_WEBKIT_DATA = profile;
  const driverPath = onPath(['WebKitWebDriver'], 'QUARVEL_WEBKIT_DRIVER', 'WebKitWebDriver (webkit2gtk-driver)');
  // A process group of its own (the driver, the browser it starts and the
  // browser's processes): kill ends them all.
  const child = spawn(driverPath, [`--port=${port}`], {stdio: ['ignore', 'ignore', 'inherit'], env, detached: true});
  const gone = new Promise((r) => child.on('exit', r));
  const url = `http://127.0.0.1:${port}`;
  for (let i = 0; ; i++) {
    try {
      if ((await (await fetch(url + '/status')).json()).value.ready) break;
    } catch {
      if (i > 100) throw new Error('WebKitWebDriver did not start');
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  const minibrowser = profile ? join(repo, 'tests/web/webkit-kept.py') : process.env.QUARVEL_MINIBROWSER ||
    ['4.1', '4.0', '6.0'].map((v) => `/usr/lib/x86_64-linux-gnu/webkit2gtk-${v}/MiniBrowser`).find(existsSync) ||
    ['4.1', '4.0', '6.0'].map((v) => `/usr/lib/aarch64-linux-gnu/webkit2gtk-${v}/MiniBrowser`).find(existsSync);
  if (!minibrowser) throw new Error('no MiniBrowser found: install webkit2gtk-driver or set QUARVEL_MINIBROWSER');
  const r = await (await fetch(url + '/session', {method: 'POST', headers: {'content-type': 'application/json'},
    body: JSON.stringify({capabilities: {alwaysMatch: {
      'webkitgtk:browserOptions': {binary: minibrowser, args: ['--automation']},
    }}})})).json();
  if (!r.value || !r.value.sessionId) throw new Error('WebKitWebDriver gave no session: ' + JSON.stringify(r.value));
  const driver = new WebDriver(url, r.value.sessionId);
  await driver.command('POST', '/timeouts', {script: 600000, pageLoad: 60000, implicit: 0});
  // The session's first window stays open (blank): new windows are made from it.
  const first = await driver.command('GET', '/window');
  driver.current = first;
  return {
    engine,
    process: () => child,
    async newPage() {
      const w = await driver.inWindow(first, () => driver.command('POST', '/window/new', {type: 'window'}));
      const page = new Page(driver, w.handle);
      driver.pages.add(page);
      return page;
    },
    async close() {
      await fetch(`${url}/session/${driver.session}`, {method: 'DELETE'}).catch(() => {});
      // The driver and whatever of the browser is left (a browser left
      // running would hold the test's output open).
      try {
        process.kill(-child.pid, 'SIGTERM');
      } catch {
        child.kill();
      }
      await gone;
    },
  };
}

// options: engine, sharedArrayBuffer (WebKit), profile (a folder of the
// caller's for the browser's profile, kept: a browser killed and started
// again on it finds its storage), deviceScaleFactor
// (WebKit, a whole number: its pages' devicePixelRatio, which setViewport
// cannot set there; see scaledLaunch).
export async function launch(options = {}) {
  const which = options.engine || engine;
  const browser = which === 'chromium' ? await launchChromium({profile: options.profile})
    : which === 'firefox' ? await launchFirefox({profile: options.profile})
    : await launchWebKit({sharedArrayBuffer: options.sharedArrayBuffer ?? which === 'webkit-sab',
      deviceScaleFactor: options.deviceScaleFactor, profile: options.profile});
  browser.engine = which;
  return browser;
}

// A device pixel ratio for a page: puppeteer's engines set it with the
// viewport on the browser given; WebKit's is the whole browser's, so a
// browser of its own is started (and closed by the caller: {browser, own}).
export async function scaledLaunch(browser, deviceScaleFactor) {
  if (!browser.engine.startsWith('webkit')) return {browser, own: false};
  return {browser: await launch({engine: browser.engine, deviceScaleFactor}), own: true};
}

// Ends the browser as a system does that kills it (SIGKILL to its process
// group: the browser and every process it started), with no time for
// anything; resolves once its process is gone.
export async function kill(browser) {
  const child = browser.process?.();
  if (!child) throw new Error(`no process of ${browser.engine} to kill here`);
  if (child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((r) => child.once('exit', r));
  try {
    process.kill(-child.pid, 'SIGKILL');  // puppeteer starts the browser in a group of its own
  } catch {
    child.kill('SIGKILL');
  }
  await gone;
}

// What the page's scripts threw, as far as the engine tells (puppeteer's
// pageerror events, gathered into page.errors; in WebKit the page's own list).
export async function pageErrors(page) {
  return [...(page.errors || []), ...(page.errorsInPage ? await page.errorsInPage() : [])];
}

// A PNG of the element as the engine draws it.
export async function screenshotOf(page, selector) {
  await page.$eval(selector, (e) => e.scrollIntoView({block: 'center'}));
  if (page.screenshot && page.errorsInPage) return page.screenshot(selector);
  return Buffer.from(await (await page.$(selector)).screenshot({type: 'png'}));
}

// Downloads. Chromium's protocol writes them into a folder of the caller's;
// elsewhere the page's download (a link to a blob: URL it made, clicked) is
// caught in the page, and the bytes are those of the Blob the page handed
// over, read in the page (a fetch of the blob: URL is refused there: the
// page's content security policy allows no blob: for connections). Call
// before the page downloads; downloadedFile then gives the file's path.
export async function catchDownloads(page, folder) {
  if (engine === 'chromium') {
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder});
    return;
  }
  page.catchesDownloads = true;
  await page.evaluate(() => {
    window.__quarvelDownloads = [];
    const blobs = new Map();
    const make = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      const url = make(blob);
      blobs.set(url, blob);
      return url;
    };
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (!this.download) return click.call(this);
      const blob = blobs.get(this.href);
      const name = this.download;
      if (!blob) {
        __quarvelDownloads.push({name, error: `a download of ${this.href}, not of a Blob the page made`});
        return undefined;
      }
      blob.arrayBuffer().then((b) => {
        const d = new Uint8Array(b);
        let s = '';
        for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));
        __quarvelDownloads.push({name, data: btoa(s)});
      }, (e) => __quarvelDownloads.push({name, error: String(e)}));
      return undefined;
    };
  });
}

export async function downloadedFile(page, folder, name) {
  const file = join(folder, name);
  if (page.catchesDownloads) {
    await page.waitForFunction((n) => __quarvelDownloads.some((d) => d.name === n), {timeout: 10000}, name);
    const got = await page.evaluate((n) => __quarvelDownloads.find((d) => d.name === n), name);
    if (got.error) throw new Error(`the download of ${name}: ${got.error}`);
    writeFileSync(file, Buffer.from(got.data, 'base64'));
    return file;
  }
  for (let i = 0; i < 100 && !existsSync(file); i++) await new Promise((r) => setTimeout(r, 100));
  return file;
}

// Touch: Chromium synthesises it (a page of hasTouch and isMobile); Firefox
// over BiDi refuses a touch action, WebDriver in WebKit has none. There a tap
// is a click, on a page with a mouse.
export const canTouch = (which = engine) => which === 'chromium';
export const tap = (handle) => (canTouch() ? handle.tap() : handle.click());
