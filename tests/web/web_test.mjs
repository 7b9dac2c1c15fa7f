// The page in a real browser: each program runs in the page with keys typed
// on its monitor, and the monitor must show, pixel for pixel, what the
// headless machine's shot shows at the same key wait. fraktal's picture file
// must come out of the page's drive C: to the byte.
//
// Every test runs in the engine QUARVEL_ENGINE names (browser.mjs): where an
// engine lacks what a test uses (Keyboard Lock, touch, the DevTools
// protocol), the test checks what the page does without it.
//
// QUARVEL_NATIVE_BIN: the headless programs (default build/bin);
// QUARVEL_WEB_DIR: the page (default build-web); QUARVEL_WEB_VARIANTS: the
// builds to run, threads and/or single (default: those that were built).
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {brotliDecompressSync, gunzipSync} from 'node:zlib';
import {cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync} from 'node:fs';
import {createServer, request} from 'node:http';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test as nodeTest} from 'node:test';

import {canTouch, catchDownloads, downloadedFile, engine, kill, launch, pageErrors, repo, scaledLaunch, screenshotOf, serve, tap} from './browser.mjs';
import {readLink, readQuery, withoutLastKey} from '../../web/link.mjs';
import {readPng} from './png.mjs';

const nativeBin = process.env.QUARVEL_NATIVE_BIN || join(repo, 'build/bin');
const site = process.env.QUARVEL_WEB_DIR || join(repo, 'build-web');
// WebKit as Debian ships it has no SharedArrayBuffer: no threads build there.
const noThreads = engine === 'webkit';
const variants = (process.env.QUARVEL_WEB_VARIANTS || 'threads single').split(/\s+/)
  .filter((v) => v && existsSync(join(site, v)) && !(noThreads && v === 'threads'));
// QUARVEL_WEB_SUBSET=1 (CI in the engines after chromium, tools/test-web.sh):
// the tests where engines differ most (a program in each build, the page's
// choice of build and its way out, menus, full screen, touch or clicks,
// Tab), a few seconds each; the others say they were left to the whole run.
const kSubset = new RegExp('^(ringe looks as the headless shot|palshow on a picture file|the page picks its build|' +
  'a threads runner silent|the menus are readable|a refused full screen|full screen locks the keyboard|' +
  'palshow from on-screen keys|a phone of 390|Tab leaves the idle monitor)');
function test(name, options, fn) {
  if (typeof options === 'function') [options, fn] = [{}, options];
  if (process.env.QUARVEL_WEB_SUBSET === '1' && !kSubset.test(name) && !options.skip)
    options = {...options, skip: `left out of CI's subset in ${engine} (tools/test-web.sh --engine ${engine} runs it)`};
  return nodeTest(name, options, fn);
}

const kFraktalSha = '7748bfbd4911aef617cd87751608ce7852640b64f61c13a6de523fcc6df294fd';

const work = mkdtempSync(join(tmpdir(), 'quarvel-web-test-'));
let server, browser;

before(async () => {
  assert.ok(variants.length > 0, `no build in ${site}: run tools/build-web.sh`);
  server = await serve(site);
  browser = await launch();
  // The page keeps its settings (pace, scaling, volume) in the browser: each
  // test's pages start from the defaults unless a test asks to keep them.
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async ({keepSettings = false} = {}) => {
    // Chromium may refuse the first new page after another browser of the
    // suite went away (a killed one among them): "Session with given id not
    // found". Once more, then as it comes.
    const page = await newPage().catch((e) => {
      if (!/Session with given id not found/.test(e.message)) throw e;
      console.log(`# new page refused once (${e.message}); again`);
      return newPage();
    });
    if (!keepSettings && page.evaluateOnNewDocument) {
      await page.evaluateOnNewDocument(() => {
        try {
          localStorage.removeItem('quarvel-settings');
        } catch {
          // an opaque origin (about:blank) has no storage
        }
      });
    } else if (!keepSettings) {
      // WebDriver runs nothing before a page's scripts: the settings are
      // cleared from a file of the page's origin that runs none.
      await page.goto(`${server.url}manifest.webmanifest`);
      await page.evaluate(() => localStorage.removeItem('quarvel-settings'));
    }
    return page;
  };
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(work, {recursive: true, force: true});
});

function built(variant, program) {
  return existsSync(join(site, variant, program + '.wasm'));
}

// The program headless, typing the script's keys one per wait, from a fresh
// drive C: holding files; returns the folders of the drive and the shots.
function headless(program, keys, {args = [], files = {}} = {}) {
  const dir = mkdtempSync(join(work, program + '-'));
  const drive = join(dir, 'c');
  const shots = join(dir, 'shots');
  mkdirSync(drive);
  for (const [name, data] of Object.entries(files)) writeFileSync(join(drive, name), data);
  const r = spawnSync(join(nativeBin, program), args, {
    cwd: drive,
    env: {...process.env, PC_DISPLAY: 'headless', PC_KEYS: keys, PC_SHOTS: shots, PC_DRIVE_C: drive},
    encoding: 'latin1',
  });
  assert.notEqual(r.status, null, `${program} did not run: ${r.error || r.signal}`);
  return {drive, shots, code: r.status};
}

// on: the browser (the tests' own by default); keep: drive C: as it is
// (emptied by default); query: more of the page's query; device: {memory
// (GiB), cores} as the page's navigator tells them; keepSettings: the
// page's kept settings as they are (the defaults by default).
async function openPage(variant, monitor, {on = browser, keep = false, query = '', device = null, keepSettings = false} = {}) {
  const page = await on.newPage({keepSettings});
  if (device) {
    await page.evaluateOnNewDocument((d) => {
      Object.defineProperty(Navigator.prototype, 'deviceMemory', {get: () => d.memory, configurable: true});
      Object.defineProperty(Navigator.prototype, 'hardwareConcurrency', {get: () => d.cores, configurable: true});
    }, device);
  }
  await page.setViewport({width: 1280, height: 1024, deviceScaleFactor: 1});
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${server.url}?variant=${variant}&monitor=${monitor}${query}`);
  await page.waitForFunction(() => window.quarvel && quarvel.ready());
  if (!keep) await page.evaluate(() => quarvel.drive.replace([]));
  page.errors = errors;
  return page;
}

// Uploads files through the page's upload button.
async function upload(page, paths) {
  const input = await page.$('#upload');
  await input.uploadFile(...paths);
  const names = paths.map((p) => p.split('/').pop());
  await page.waitForFunction((n) => quarvel.drive.all().then((fs) => n.every((x) => fs.some((f) => f.name === x))),
    {timeout: 10000}, names);
}

async function run(page, program, commandLine) {
  if (commandLine !== undefined) {
    await page.$eval(`#args-${program}`, (el, v) => { el.value = v; }, commandLine);
  }
  await page.click(`button.run[data-program=${program}]`);
  await page.focus('#monitor');
}

async function waitFor(page, count, timeout = 120000) {
  await page.waitForFunction((n) => quarvel.run.waits >= n || quarvel.run.state === 'ended', {timeout}, count);
  const {waits, state, code, out} = await page.evaluate(() => quarvel.run);
  assert.ok(waits >= count, `the program ended (code ${code}) before key wait ${count}: ${out.join(' | ')}`);
  assert.notEqual(state, 'ended');
}

async function ended(page, timeout = 60000) {
  await page.waitForFunction(() => quarvel.run.state === 'ended', {timeout});
  return page.evaluate(() => quarvel.run.code);
}

async function canvas(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById('monitor');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));
    return [c.width, c.height, btoa(s)];
  });
  return {width: b64[0], height: b64[1], rgba: Buffer.from(b64[2], 'base64')};
}

// The monitor against a shot, both at one canvas pixel per screen pixel.
async function sameAsShot(page, shotPath, what) {
  const want = readPng(shotPath);
  const got = await canvas(page);
  assert.deepEqual([got.width, got.height], [want.width, want.height], `${what}: monitor size`);
  if (got.rgba.equals(want.rgba)) return;
  let diff = 0, first = -1;
  for (let i = 0; i < want.rgba.length; i += 4) {
    if (got.rgba.readUInt32LE(i) !== want.rgba.readUInt32LE(i)) {
      diff++;
      if (first < 0) first = i / 4;
    }
  }
  assert.fail(`${what}: ${diff} pixels differ from ${shotPath}, the first at ` +
    `(${first % want.width}, ${Math.floor(first / want.width)})`);
}

// A key as puppeteer presses it: a key name, or [modifier, key].
async function press(page, key) {
  if (Array.isArray(key)) {
    await page.keyboard.down(key[0]);
    await page.keyboard.press(key[1]);
    await page.keyboard.up(key[0]);
  } else {
    await page.keyboard.press(key);
  }
}

// Types keys one per key wait; at each wait whose shot is a graphics screen
// of the monitor's size, the monitor must show the shot.
async function playAgainstShots(page, keys, shots, what) {
  let compared = 0;
  for (let i = 0; i <= keys.length; i++) {
    await waitFor(page, i + 1);
    const shot = join(shots, String(i + 1).padStart(4, '0') + '.png');
    const size = await page.evaluate(() => [document.getElementById('monitor').width, document.getElementById('monitor').height]);
    const png = readPng(shot);
    if (png.width === size[0] && png.height === size[1]) {
      await sameAsShot(page, shot, `${what}, key wait ${i + 1}`);
      compared++;
    }
    if (i < keys.length) await press(page, keys[i]);
  }
  return compared;
}

const fraktalX = () => {
  const dir = join(work, 'fraktal-native');
  if (!existsSync(join(dir, 'c', 'X'))) {
    mkdirSync(join(dir, 'c'), {recursive: true});
    const r = spawnSync(join(nativeBin, 'fraktal'), [], {cwd: join(dir, 'c'),
      env: {...process.env, PC_DISPLAY: 'headless', PC_KEYS: 'x', PC_DRIVE_C: join(dir, 'c')}});
    assert.equal(r.status, 0, 'the headless fraktal');
  }
  return join(dir, 'c', 'X');
};

if (noThreads) {
  test('the page (WebAssembly threads): not in WebKit without SharedArrayBuffer, which cannot run them', {skip: 'no SharedArrayBuffer'}, () => {});
}

for (const variant of variants) {
  describe(`the page (${variant === 'threads' ? 'WebAssembly threads' : 'one thread'})`, () => {
    test('fraktal writes the picture file to drive C: to the byte, downloadable, from the runner made ready ahead and again from the next', {skip: !built(variant, 'fraktal') && 'fraktal not built'}, async () => {
      const page = await openPage(variant, '1024x768', {query: '&warm=1'});  // ahead on a machine of few cores too
      const downloads = mkdtempSync(join(work, 'downloads-'));
      await catchDownloads(page, downloads);
      // The quick start: the page loaded fraktal's runner ahead, threads and all.
      await page.waitForFunction(() => quarvel.warm()?.program === 'fraktal' && quarvel.warm().loaded, {timeout: 60000});
      const t0 = Date.now();
      await run(page, 'fraktal');
      await waitFor(page, 1, 600000);
      const seconds = (Date.now() - t0) / 1000;
      await press(page, 'x');
      assert.equal(await ended(page), 0);
      await page.click('button[data-file="X"]');
      const file = await downloadedFile(page, downloads, 'X');
      const sha = createHash('sha256').update(readFileSync(file)).digest('hex');
      assert.equal(sha, kFraktalSha);
      const computed = await page.evaluate(() => quarvel.run.firstTone);
      console.log(`# fraktal in the page (${variant}): ${computed.toFixed(2)} s to its first tone, ` +
        `${seconds.toFixed(2)} s to its key wait`);
      // A second run, from the runner the first one's end made ready: the same file.
      await page.evaluate(() => quarvel.drive.replace([]));
      await page.waitForFunction(() => quarvel.warm()?.loaded, {timeout: 60000});
      await run(page, 'fraktal');
      await waitFor(page, 1, 600000);
      await press(page, 'x');
      assert.equal(await ended(page), 0);
      const again = await page.evaluate(async () => {
        const x = (await quarvel.drive.all()).find((f) => f.name === 'X');
        const d = new Uint8Array(await crypto.subtle.digest('SHA-256', x.data));
        return [...d].map((b) => b.toString(16).padStart(2, '0')).join('');
      });
      assert.equal(again, kFraktalSha, 'the second run');
      assert.deepEqual(await pageErrors(page), []);
      // The drive outlives the page: after a reload palshow shows fraktal's picture.
      await page.reload();
      await page.waitForFunction(() => window.quarvel && quarvel.ready());
      await run(page, 'palshow');
      const native = headless('palshow', 'x', {files: {X: readFileSync(file)}});
      await playAgainstShots(page, ['x'], native.shots, 'palshow after fraktal');
      await press(page, 'Escape');
      assert.equal(await ended(page), 0);
      await page.close();
    });

    test('palshow on a picture file: each key wait looks as the headless shot', {skip: !built(variant, 'palshow') && 'palshow not built'}, async () => {
      const x = fraktalX();
      // Help screen, picture, a rotation, a component rotation, brighter, a
      // component swap, one entry typed in, Ctrl with a letter (rotating until
      // a key; a key goes on, Esc stops), 256 rotations.
      const script = 'xnri0#5<ret>63<ret>0<ret>0<ret><^r>x<esc>N<esc>';
      const keys = ['x', 'n', 'r', 'i', '0', '#', '5', 'Enter', '6', '3', 'Enter', '0', 'Enter', '0', 'Enter',
        ['Control', 'r'], 'x', 'Escape', 'N', 'Escape'];
      const native = headless('palshow', script, {files: {X: readFileSync(x)}});
      assert.equal(native.code, 0);
      const page = await openPage(variant, '1024x768');
      await upload(page, [x]);
      await run(page, 'palshow');
      const compared = await playAgainstShots(page, keys.slice(0, -1), native.shots, 'palshow');
      assert.ok(compared >= 15, `only ${compared} graphics key waits compared`);
      await press(page, 'Escape');
      assert.equal(await ended(page), 0);
      assert.deepEqual(await pageErrors(page), []);
      await page.close();
    });

    test("palshow's command line names the picture file", {skip: !built(variant, 'palshow') && 'palshow not built'}, async () => {
      const x = fraktalX();
      const pic = join(work, 'BILD.PIC');
      writeFileSync(pic, readFileSync(x));
      const native = headless('palshow', 'x<esc>', {args: ['c:\\bild.pic'], files: {'BILD.PIC': readFileSync(x)}});
      const page = await openPage(variant, '1024x768');
      await upload(page, [pic]);
      await run(page, 'palshow', '  c:\\bild.pic  ignored');
      await playAgainstShots(page, ['x'], native.shots, 'palshow c:\\bild.pic');
      await press(page, 'Escape');
      assert.equal(await ended(page), 0);
      await page.close();
    });

    test('diashow steps through the palettes of uploaded slide files', {skip: !built(variant, 'diashow') && 'diashow not built'}, async () => {
      // The slide files as the host command makes them from fraktal's picture.
      const dir = mkdtempSync(join(work, 'slides-'));
      const r = spawnSync(join(nativeBin, 'quarvel'), ['slides', fraktalX(), '-o', join(dir, 'mandl00v'), '--ops', 'n*5,c,0,i']);
      assert.equal(r.status, 0, 'quarvel slides: ' + r.stderr);
      const slides = ['mandl00v.SCR', 'mandl00v.PAL'].map((f) => join(dir, f));
      const files = Object.fromEntries(slides.map((p) => [p.split('/').pop(), readFileSync(p)]));
      const native = headless('diashow', 'x'.repeat(11), {files});
      assert.equal(native.code, 0);  // the key after the ninth palette ends it
      const page = await openPage(variant, '1024x768');
      await upload(page, slides);
      await run(page, 'diashow');
      const compared = await playAgainstShots(page, Array(10).fill('x'), native.shots, 'diashow');
      assert.equal(compared, 10);
      await press(page, 'x');
      assert.equal(await ended(page), 0);
      await page.close();
    });

    test("unkraut's first two periods look as the headless shots; Ctrl+Pause breaks", {skip: !built(variant, 'unkraut') && 'unkraut not built'}, async () => {
      const native = headless('unkraut', 'xs<ret>sssss<ret>');
      assert.equal(native.code, 3);  // the script is used up at the first step of period 2
      const page = await openPage(variant, '640x480');
      await run(page, 'unkraut');
      const keys = ['x', 's', 'Enter', 's', 's', 's', 's', 's', 'Enter'];
      const compared = await playAgainstShots(page, keys, native.shots, 'unkraut');
      assert.ok(compared >= 9, `only ${compared} graphics key waits compared`);
      await press(page, ['Control', 'Pause']);
      assert.equal(await ended(page), 255);
      await page.close();
    });

    test('Pause halts ringe until the next key, which the pause takes', {skip: !built(variant, 'ringe') && 'ringe not built'}, async () => {
      const page = await openPage(variant, '640x480');
      await run(page, 'ringe');
      await waitFor(page, 1);
      await press(page, 'Pause');
      await press(page, 'x');
      await new Promise((r) => setTimeout(r, 500));
      assert.notEqual(await page.evaluate(() => quarvel.run.state), 'ended', 'the key that ended the pause reached ringe');
      await press(page, 'y');
      assert.equal(await ended(page), 0);
      await page.close();
    });

    test('ringe looks as the headless shot and ends on a key', {skip: !built(variant, 'ringe') && 'ringe not built'}, async () => {
      const native = headless('ringe', 'x');
      assert.equal(native.code, 0);
      const page = await openPage(variant, '640x480');
      await run(page, 'ringe');
      assert.equal(await playAgainstShots(page, [], native.shots, 'ringe'), 1);
      await press(page, 'x');
      assert.equal(await ended(page), 0);
      // At a 386's pace its drawing takes its 2.4 s, and looks the same.
      await page.select('#speed', '386');
      const started = Date.now();
      await run(page, 'ringe');
      assert.equal(await playAgainstShots(page, [], native.shots, 'ringe at a 386\'s pace'), 1);
      const took = (Date.now() - started) / 1000;
      assert.ok(took >= 2.3, `ringe at a 386's pace drew in ${took} s`);
      await press(page, 'x');
      assert.equal(await ended(page), 0);
      await page.close();
    });
  });
}

// What the page says it runs on, isolated, in this engine: WebKit's Linux
// builds have no SharedArrayBuffer unless it is switched on.
const threadsText = engine === 'webkit' ? /^one thread \(this browser has no SharedArrayBuffer\)$/ : /^WebAssembly threads \(\d+ cores\)$/;

describe('from a plain static host', () => {
  test('the service worker makes the page isolated: threads (one thread in WebKit without SharedArrayBuffer); after that it works offline', {skip: !built('threads', 'ringe') && 'no threads build'}, async () => {
    const plain = await serve(site, {isolated: false});
    const page = await browser.newPage();
    try {
      await page.setViewport({width: 1280, height: 1024, deviceScaleFactor: 1});
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      page.errors = errors;
      await page.goto(`${plain.url}?monitor=640x480`);
      await page.waitForFunction(() => window.quarvel && quarvel.ready(), {timeout: 30000});
      assert.equal(await page.evaluate(() => crossOriginIsolated), true);
      const native = headless('ringe', 'x');
      const ringe = async (what) => {
        await run(page, 'ringe');
        assert.equal(await playAgainstShots(page, [], native.shots, what), 1);
        assert.match(await page.$eval('#variant', (e) => e.textContent), threadsText);
        await press(page, 'x');
        assert.equal(await ended(page), 0);
      };
      await ringe('ringe from a plain host');
      // The server gone, the page and its programs come from the browser.
      await plain.close();
      await assert.rejects(fetch(plain.url), 'the server is gone');
      await Promise.all([page.waitForNavigation(), page.evaluate(() => location.reload())]);
      await page.waitForFunction(() => window.quarvel && quarvel.ready(), {timeout: 30000});
      assert.equal(await page.evaluate(() => crossOriginIsolated), true);
      await ringe('ringe offline');
      assert.deepEqual(await pageErrors(page), []);
      const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
      assert.equal(manifest.start_url, './');
    } finally {
      await page.close();
      await plain.close();
    }
  });

  test('without a service worker the page runs the one-thread build (not in WebKit: WebDriver cannot keep the service worker away)', {skip: (!built('single', 'ringe') && 'no one-thread build') ||
    (engine.startsWith('webkit') && 'WebDriver has no hook that runs before the page\'s scripts')}, async () => {
    const plain = await serve(site, {isolated: false});
    try {
      const page = await browser.newPage();
      // Chromium bypasses service workers for the page; in Firefox the API is
      // taken from the page before its scripts run.
      if (engine === 'chromium') await page.setBypassServiceWorker(true);
      else if (engine === 'firefox') await page.evaluateOnNewDocument(() => { delete Navigator.prototype.serviceWorker; });
      await page.setViewport({width: 1280, height: 1024, deviceScaleFactor: 1});
      await page.goto(`${plain.url}?monitor=640x480`);
      await page.waitForFunction(() => window.quarvel && quarvel.ready(), {timeout: 30000});
      assert.equal(await page.evaluate(() => crossOriginIsolated), false);
      const native = headless('ringe', 'x');
      await run(page, 'ringe');
      assert.equal(await playAgainstShots(page, [], native.shots, 'ringe, one thread'), 1);
      assert.match(await page.$eval('#variant', (e) => e.textContent), /one thread/);
      await press(page, 'x');
      assert.equal(await ended(page), 0);
      await page.close();
    } finally {
      plain.close();
    }
  });
});

describe('threads or one thread', () => {
  // The page's own choice (no ?variant=), from what a worker found: threads
  // in Chromium, Firefox and WebKit with SharedArrayBuffer switched on; one
  // thread, and why, in WebKit as Debian ships it. A link's choice is said so.
  test('the page picks its build by what the browser can do and says why; a link may choose', {skip: !built('single', 'ringe') && 'no one-thread build'}, async () => {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 1024, deviceScaleFactor: 1});
    for (const [query, want] of [['', threadsText], ['variant=single&', /^one thread \(as the link asks\)$/]]) {
      await page.goto(`${server.url}?${query}monitor=640x480`);
      await page.waitForFunction(() => window.quarvel && quarvel.ready(), {timeout: 30000});
      assert.match(await page.$eval('#variant', (e) => e.textContent), want, query || 'the page\'s choice');
      const native = headless('ringe', 'x');
      await run(page, 'ringe');
      assert.equal(await playAgainstShots(page, [], native.shots, `ringe, ${query || 'the page\'s choice'}`), 1);
      await press(page, 'x');
      assert.equal(await ended(page), 0);
    }
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });

  // A runner held for good while it makes its pool (as Firefox has been seen
  // to, in new Worker()): here the threads build's ringe.js never returns.
  test('a threads runner silent for 10 s before its pool started is given up: the run starts again on one thread (WebKit without SharedArrayBuffer runs one thread from the start)', {skip: !built('threads', 'ringe') && 'no threads build'}, async () => {
    const copy = join(mkdtempSync(join(work, 'hang-')), 'site');
    cpSync(site, copy, {recursive: true, filter: (f) => !/\/cmake-[^/]*$/.test(f)});
    writeFileSync(join(copy, 'threads', 'ringe.js'), 'for (;;) {}\n');
    // The server would send the compressed copies of the real one.
    for (const packed of ['ringe.js.br', 'ringe.js.gz']) rmSync(join(copy, 'threads', packed), {force: true});
    const hung = await serve(copy);
    try {
      const page = await browser.newPage();
      await page.setViewport({width: 1280, height: 1024, deviceScaleFactor: 1});
      await page.goto(`${hung.url}?monitor=640x480`);
      await page.waitForFunction(() => window.quarvel && quarvel.ready(), {timeout: 30000});
      const native = headless('ringe', 'x');
      await run(page, 'ringe');
      const threads = engine !== 'webkit';
      assert.match(await page.$eval('#variant', (e) => e.textContent), threadsText);
      await waitFor(page, 1, 60000);
      assert.equal(await playAgainstShots(page, [], native.shots, 'ringe after the pool was given up'), 1);
      if (threads) {
        assert.equal(await page.$eval('#variant', (e) => e.textContent), "one thread (the threads' pool did not start: its runner was silent for 10 s)");
        assert.match(await page.$eval('#log', (e) => e.textContent), /the threads' pool did not start: its runner was silent for 10 s; the run started again on one thread/);
      }
      await press(page, 'x');
      assert.equal(await ended(page), 0);
      // The next run goes to one thread at once.
      await run(page, 'ringe');
      await waitFor(page, 1, 30000);
      assert.match(await page.$eval('#variant', (e) => e.textContent), /^one thread/);
      await press(page, 'x');
      assert.equal(await ended(page), 0);
      await page.close();
    } finally {
      await hung.close();
    }
  });

  test('threads tools silent for 10 s before their pool started are given up: render makes its file on one thread (WebKit without SharedArrayBuffer runs one thread from the start)', {skip: !existsSync(join(site, 'tools', 'quarvel-tools-threads.wasm')) && 'no threads tools build'}, async () => {
    const dir = mkdtempSync(join(work, 'tools-hang-'));
    const r = spawnSync(join(nativeBin, 'quarvel'), ['render', '--view', '12', '--scheme', '3', '-o', 'V12'], {cwd: dir, encoding: 'latin1'});
    assert.equal(r.status, 0, r.stderr);
    const copy = join(dir, 'site');
    cpSync(site, copy, {recursive: true, filter: (f) => !/\/cmake-[^/]*$/.test(f)});
    writeFileSync(join(copy, 'tools', 'quarvel-tools-threads.js'), 'for (;;) {}\n');
    for (const packed of ['quarvel-tools-threads.js.br', 'quarvel-tools-threads.js.gz']) rmSync(join(copy, 'tools', packed), {force: true});
    const hung = await serve(copy);
    try {
      const page = await browser.newPage();
      await page.setViewport({width: 1280, height: 1024, deviceScaleFactor: 1});
      await page.goto(`${hung.url}?monitor=640x480&warm=0`);
      await page.waitForFunction(() => window.quarvel && quarvel.ready(), {timeout: 30000});
      await page.evaluate(() => quarvel.drive.replace([]));
      await page.$eval('#render-view', (e) => { e.value = '12'; });
      await page.$eval('#render-scheme', (e) => { e.value = '3'; });
      await page.$eval('#render-name', (e) => { e.value = 'V12'; });
      await page.click('#render');
      await page.waitForFunction(() => document.getElementById('tools-status').textContent === 'C:\\V12 written', {timeout: 120000});
      assert.ok((await driveFile(page, 'V12')).equals(readFileSync(join(dir, 'V12'))), "V12 is quarvel render's file");
      if (engine !== 'webkit') {
        assert.match(await page.$eval('#log', (e) => e.textContent), /the threads' pool did not start: the tools were silent for 10 s; they run on one thread/);
      }
      await page.close();
    } finally {
      await hung.close();
    }
  });
});

// Each menu as the engine draws it: a dark ground with light text (a native
// menu button, light in WebKitGTK, ignores the page's background); the
// options, whose list the engine draws itself, in the page's colours.
test('the menus are readable: light text on the dark ground, drawn by the page', async () => {
  const page = await openPage(variants[0], '640x480');
  const luminance = (r, g, b) => {
    const f = (v) => {
      const x = v / 255;
      return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
  };
  const menus = await page.$$eval('select', (all) => all.filter((e) => e.getBoundingClientRect().width > 0).map((e) => e.id));
  assert.ok(menus.includes('speed') && menus.includes('scale'), menus.join(' '));
  for (const id of menus) {
    // (WebKit's first picture of an element may come before it is painted: all one colour.)
    const file = join(work, `menu-${id}.png`);
    let rgba;
    for (let tries = 0; tries < 20; tries++) {
      if (tries) await new Promise((r) => setTimeout(r, 250));
      writeFileSync(file, await screenshotOf(page, `#${id}`));
      ({rgba} = readPng(file));
      if (rgba.some((v, i) => v !== rgba[i & 3])) break;
    }
    const lum = [];
    for (let i = 0; i < rgba.length; i += 4) lum.push(luminance(rgba[i], rgba[i + 1], rgba[i + 2]));
    lum.sort((a, b) => a - b);
    const ground = lum[lum.length >> 1], text = lum[Math.floor(lum.length * 0.99)];
    assert.ok(ground < 0.05, `#${id}: its ground is light (luminance ${ground.toFixed(2)})`);
    assert.ok((text + 0.05) / (ground + 0.05) >= 4.5, `#${id}: its text does not stand out (${text.toFixed(2)} on ${ground.toFixed(2)})`);
  }
  const options = await page.$$eval('option', (all) => all.map((e) => [e.value, getComputedStyle(e).color, getComputedStyle(e).backgroundColor]));
  for (const [what, color, background] of options) {
    const l = (css) => luminance(...css.match(/[\d.]+/g).slice(0, 3).map(Number));
    assert.ok((l(color) + 0.05) / (l(background) + 0.05) >= 7, `option ${what}: ${color} on ${background}`);
  }
  await page.close();
});

// A full screen the browser refuses (as it does a page in a frame that may
// not, or on a phone's browser without the API on elements): the page says
// so and the keys go on to the program, not to the button clicked.
test('a refused full screen leaves the keys with the program', {skip: !built(variants[0], 'ringe') && 'ringe not built'}, async () => {
  const page = await openPage(variants[0], '640x480');
  await run(page, 'ringe');
  await waitFor(page, 1);
  await page.evaluate(() => {
    Element.prototype.requestFullscreen = () => Promise.reject(new TypeError('Fullscreen request denied'));
  });
  await page.focus('#fullscreen');
  await page.click('#fullscreen');
  await page.waitForFunction(() => /full screen refused/.test(document.getElementById('status').textContent), {timeout: 10000});
  assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.id), 'monitor');
  await page.keyboard.press('x');
  assert.equal(await ended(page, 10000), 0);
  await page.close();
});

test('the page lists the five programs with their keys and a glossary', async () => {
  const page = await openPage(variants[0], '1024x768');
  const programs = await page.$$eval('button.run', (bs) => bs.map((b) => b.dataset.program));
  assert.deepEqual(programs, ['fraktal', 'palshow', 'diashow', 'unkraut', 'ringe']);
  const keys = await page.$$eval('#keys dt', (d) => d.map((x) => x.textContent));
  assert.deepEqual(keys, programs);
  const glossary = await page.$eval('#glossary', (g) => g.textContent);
  assert.match(glossary, /Wachstumsende in diesem Jahr/);
  assert.match(glossary, /Abbruch, Ende Programmlauf/);
  await page.close();
});


test('CRT scaling draws scanlines on the page, chosen before a run or during it; a scaling the host has not is refused', async () => {
  // 640 x 480 in 1440 x 1080: 2.25 canvas rows a screen row. Down ringe's
  // grey background (screen column 2, inside its white frame) the rows
  // between lines are darker with scanlines, all one grey without.
  const page = await openPage(variants[0], '1440x1080');
  const rows = async (scanlines) => {
    let low = 0, high = 0;
    for (let tries = 0; tries < 50 && (high > 0 && low < 0.85 * high) !== scanlines; tries++) {
      if (tries) await new Promise((r) => setTimeout(r, 100));  // the picture may be a frame behind
      const got = await canvas(page);
      const column = [];
      for (let y = 10; y < got.height - 10; y++) column.push(got.rgba[(y * got.width + 5) * 4]);
      low = Math.min(...column);
      high = Math.max(...column);
    }
    assert.equal(high > 0 && low < 0.85 * high, scanlines, `the background's rows range from ${low} to ${high}`);
  };
  await page.select('#scale', 'crt');
  await run(page, 'ringe');
  await waitFor(page, 1);
  await rows(true);
  await press(page, 'x');
  assert.equal(await ended(page), 0);
  // During a run the page sends the scaling by its name, which the web host
  // takes as PC_SCALE does: an index (the place in a list) or another name
  // is refused in the log, the scaling kept.
  await page.select('#scale', 'sharp');
  await run(page, 'ringe');
  await waitFor(page, 1);
  await rows(false);
  const refused = ['3', 'CRT', 'crt\u001b[2J'];
  await page.evaluate((names) => {
    for (const scale of names) quarvel.run.worker.postMessage({type: 'scale', scale});
  }, refused);
  await page.waitForFunction((n) => quarvel.run.out.filter((l) => l.startsWith("the page's scaling refused")).length >= n,
    {timeout: 10000}, refused.length);
  const lines = await page.evaluate(() => quarvel.run.out.filter((l) => l.startsWith("the page's scaling refused")));
  assert.deepEqual(lines, ['3', 'CRT', 'crt\\x1B[2J'].map((v) =>
    `the page's scaling refused: PC_SCALE: bad value "${v}" (expected sharp, pixel, smooth or crt)`));
  await rows(false);
  await page.select('#scale', 'crt');
  await rows(true);
  await press(page, 'x');
  assert.equal(await ended(page), 0);
  await page.close();
});

// The page's reading of its address (web/link.mjs), without a browser: what a
// query and a link's fragment give, against the page's five programs, its two
// builds, the 4096-pixel frame and the 16 MiB key script (PC_KEYS' limit).
test("the address's reader takes the page's own values only", () => {
  const queries = [
    // search, variant, monitor, warm, keys, notes (their starts)
    ['', '', null, true, '', []],
    ['?variant=threads', 'threads', null, true, '', []],
    ['?variant=single&monitor=1024x768&warm=0', 'single', [1024, 768], false, '', []],
    ['?variant=threads&variant=data:x', 'threads', null, true, '', []],
    ['?variant=data:text/javascript,CODE//', '', null, true, '', ['?variant="data:text/javascript,CODE//" ignored']],
    ['?variant=Threads', '', null, true, '', ['?variant="Threads" ignored']],
    ['?variant=', '', null, true, '', ['?variant="" ignored']],
    ['?variant=%2e%2e/threads', '', null, true, '', ['?variant="../threads" ignored']],
    ['?monitor=%36%34%30x480', '', [640, 480], true, '', []],
    ['?monitor=4096x4096', '', [4096, 4096], true, '', []],
    ['?monitor=1x1', '', [1, 1], true, '', []],
    ['?monitor=8000x6000', '', null, true, '', ['?monitor="8000x6000" ignored']],
    ['?monitor=4097x3072', '', null, true, '', ['?monitor="4097x3072" ignored']],
    ['?monitor=0x480', '', null, true, '', ['?monitor="0x480" ignored']],
    ['?monitor=0640x480', '', null, true, '', ['?monitor="0640x480" ignored']],
    ['?monitor=640x480x2', '', null, true, '', ['?monitor="640x480x2" ignored']],
    ['?monitor=640X480', '', null, true, '', ['?monitor="640X480" ignored']],
    ['?monitor=+640x480', '', null, true, '', ['?monitor=" 640x480" ignored']],
    ['?keys=x%3Cesc%3E&warm=1', '', null, true, 'x<esc>', []],
    ['?variant=x%0Ay&monitor=1e3x1', '', null, true, '', ['?variant="x\\ny" ignored', '?monitor="1e3x1" ignored']],
  ];
  for (const [search, variant, monitor, warm, keys, notes] of queries) {
    const q = readQuery(search);
    assert.deepEqual([q.variant, q.monitor && [q.monitor.width, q.monitor.height], q.warm, q.keys],
      [variant, monitor, warm, keys], search);
    assert.equal(q.notes.length, notes.length, `${search}: ${q.notes}`);
    notes.forEach((n, i) => assert.ok(q.notes[i].startsWith(n + ':'), `${search}: ${q.notes[i]}`));
  }
  const links = [
    // fragment, program, args, keys, problem (its start)
    ['', null],
    ['#', null],
    ['#keys=x&args=y', null],
    ['#program=', null],
    ['#program=palshow&args=c%3A%5Cx&keys=x%3Cret%3E%20%2B', 'palshow', 'c:\\x', 'x<ret> +', ''],
    ['#program=ringe&program=constructor', 'ringe', '', '', ''],
    ['program=unkraut&keys=%F0%9F%98%80', 'unkraut', '', '😀', ''],
    ...['constructor', '__proto__', 'toString', 'hasOwnProperty', 'valueOf', 'FRAKTAL', 'ringe ', '../ringe']
      .map((n) => [`#program=${encodeURIComponent(n)}&keys=x`, '', '', '', `the link names no program of this page: "${n}"`]),
    ['#program=%E2%80%A8', '', '', '', 'the link names no program of this page: "\\u2028"'],
  ];
  for (const [hash, program, args, keys, problem] of links) {
    const l = readLink(hash);
    if (program === null) {
      assert.equal(l, null, hash);
      continue;
    }
    assert.deepEqual([l.program, l.args, l.keys], [program, args, keys], hash);
    assert.ok(problem ? l.problem.startsWith(problem) : l.problem === '', `${hash}: ${l.problem}`);
  }
  // A link's extras: pace, scaling and the files to make first; a value the
  // page has not is left out with a note, and the link still runs.
  const extras = [
    // fragment, speed, scale, files, render [view, scheme, name], notes (their starts)
    ['#program=palshow&speed=486&scale=crt', '486', 'crt', [], null, []],
    ['#program=diashow&files=sample,sample', '', '', ['sample'], null, []],
    ['#program=palshow&render=31,7', '', '', [], [31, 7, 'X'], []],
    ['#program=palshow&render=0,255,BILD.PIC', '', '', [], [0, 255, 'BILD.PIC'], []],
    ['#program=palshow&speed=8086&scale=__proto__&files=..%2Fx&render=256,1', '', '', [], null,
      ['speed="8086" ignored', 'scale="__proto__" ignored', 'files="../x" ignored', 'render="256,1" ignored']],
    ['#program=palshow&render=1,2,..%2FX', '', '', [], null, ['render="1,2,../X" ignored']],
    ['#program=palshow&render=1,2,ABCDEFGHI', '', '', [], null, ['render="1,2,ABCDEFGHI" ignored']],
  ];
  for (const [hash, speed, scale, files, render, notes] of extras) {
    const l = readLink(hash);
    assert.equal(l.problem, '', hash);
    assert.deepEqual([l.speed, l.scale, l.files, l.render && [l.render.view, l.render.scheme, l.render.name]],
      [speed, scale, files, render], hash);
    assert.equal(l.notes.length, notes.length, `${hash}: ${l.notes}`);
    notes.forEach((n, i) => assert.ok(l.notes[i].startsWith(n + ':'), `${hash}: ${l.notes[i]}`));
  }
  // The key that ended a run, left out of the link copied after it.
  for (const [record, less] of [['x1n<esc>', 'x1n'], ['nn', 'n'], ['x[poll 12]<esc>', 'x'], ['{n<esc>}', '{n}'],
    ['ab[poll 3]{<ret>}', 'ab'], ['a😀', 'a'], ['<lt>>', '<lt>'], ['', '']]) {
    assert.equal(withoutLastKey(record), less, record);
  }
  // 16 MiB of UTF-8: of one, two and four byte characters; a byte more is refused.
  const most = 16 * 1024 * 1024;
  for (const [ch, count] of [['x', most], ['ü', most / 2], ['😀', most / 4]]) {
    const fits = ch.repeat(count);
    assert.equal(readLink('#program=ringe&keys=' + encodeURIComponent(fits)).keys, fits, `16 MiB of ${ch}`);
    const over = readLink('#program=ringe&keys=' + encodeURIComponent(fits + 'x'));
    assert.deepEqual([over.program, over.keys], ['ringe', ''], `16 MiB and a byte of ${ch}`);
    assert.equal(over.problem, `the link's key script is ${(most + 1).toLocaleString('en')} bytes, more than a key ` +
      'script holds (16 MiB, 16,777,216 bytes)');
    const q = readQuery('?keys=' + encodeURIComponent(fits + 'x'));
    assert.deepEqual([q.keys, q.notes.length], ['', 1]);
  }
  // A fragment longer than the largest script percent-encoded (3 x 16 MiB)
  // and 64 KiB more is not read at all.
  const limit = 3 * most + 65536;
  const whole = readLink('#program=ringe&keys=' + 'x'.repeat(limit - 'program=ringe&keys='.length));
  assert.ok(whole.program === 'ringe' && whole.problem.startsWith("the link's key script is "), whole.problem);
  const huge = readLink('#program=ringe&keys=' + 'x'.repeat(limit - 'program=ringe&keys='.length + 1));
  assert.deepEqual(huge, {program: '', args: '', keys: '', speed: '', scale: '', files: [], render: null, notes: [],
    problem: 'the link is 50,397,185 characters long, longer than a link of the largest key script (50,397,184)'});
});

// A request sent as written (no normalising of the path), with its Host.
function rawGet(url, path, host, extra = {}) {
  return new Promise((resolvePromise, reject) => {
    const u = new URL(url);
    const req = request({host: u.hostname, port: u.port, path, headers: {...(host ? {Host: host} : {}), ...extra}}, (res) => {
      let body = '';
      const bytes = [];
      res.setEncoding('latin1');
      res.on('data', (d) => {
        body += d;
        bytes.push(Buffer.from(d, 'latin1'));
      });
      res.on('end', () => resolvePromise({status: res.statusCode, body, bytes: Buffer.concat(bytes), headers: res.headers}));
    });
    req.on('error', reject);
    req.end();
  });
}

test("the server gives the page's own files only, and only to this machine's names", async () => {
  const top = mkdtempSync(join(work, 'serve-'));
  const root = join(top, 'build-web');
  for (const d of ['threads', 'cmake-threads']) mkdirSync(join(root, d), {recursive: true});
  mkdirSync(join(top, 'build-web-old'));
  writeFileSync(join(root, 'index.html'), 'the page');
  writeFileSync(join(root, 'threads', 'ringe.js'), 'a program');
  writeFileSync(join(root, 'cmake-threads', 'CMakeCache.txt'), 'the build machine');
  writeFileSync(join(root, 'cmake-threads', 'ringe.js'), 'a build file');
  writeFileSync(join(top, 'build-web-old', 'secret.txt'), 'secret');
  writeFileSync(join(top, 'outside.js'), 'outside');
  symlinkSync('../../outside.js', join(root, 'threads', 'out.js'));
  symlinkSync('../cmake-threads/ringe.js', join(root, 'threads', 'build.js'));
  symlinkSync('threads/ringe.js', join(root, 'same.js'));
  const s = await serve(root, {isolated: false});
  try {
    const cases = [
      ['/', '127.0.0.1', 200, 'the page'],
      ['/threads/ringe.js', 'localhost:8094', 200, 'a program'],
      ['/same.js', '[::1]:1', 200, 'a program'],  // a link inside, to one of the page's files
      ['/..%2fbuild-web-old%2fsecret.txt', '127.0.0.1', 404],
      ['/../build-web-old/secret.txt', '127.0.0.1', 404],
      ['/%2e%2e/build-web-old/secret.txt', '127.0.0.1', 404],
      ['/cmake-threads/CMakeCache.txt', '127.0.0.1', 404],
      ['/cmake-threads/ringe.js', '127.0.0.1', 404],
      ['/threads/out.js', '127.0.0.1', 404],
      ['/threads/build.js', '127.0.0.1', 404],
      ['/threads/ringe.js%00.html', '127.0.0.1', 404],
      ['/threads/ringe.js', 'evil.example', 403],
      ['/threads/ringe.js', '127.0.0.1.evil.example', 403],
    ];
    for (const [path, host, status, body] of cases) {
      const r = await rawGet(s.url, path, host);
      assert.equal(r.status, status, `${path} for Host ${host}`);
      if (body) assert.equal(r.body, body, path);
      assert.ok(!/secret|outside|build machine|build file/.test(r.body), `${path} for Host ${host}: ${r.body}`);
    }
  } finally {
    s.close();
  }
});

describe('drive C: in the page', () => {
  const variant = variants.includes('threads') ? 'threads' : variants[0];
  const sha = (page) => page.evaluate(async () => {
    const x = (await quarvel.drive.all()).find((f) => f.name === 'X');
    if (!x) return null;
    const d = new Uint8Array(await crypto.subtle.digest('SHA-256', x.data));
    return [...d].map((b) => b.toString(16).padStart(2, '0')).join('');
  });

  test('a file is saved when the program closes it: a reload at the last key wait keeps X', {skip: !built(variant, 'fraktal') && 'fraktal not built'}, async () => {
    const page = await openPage(variant, '1024x768');
    await run(page, 'fraktal');
    await waitFor(page, 1, 600000);
    await page.reload();
    await page.waitForFunction(() => window.quarvel && quarvel.ready());
    assert.equal(await sha(page), kFraktalSha);
    assert.match(await page.$eval('#drive-files', (e) => e.textContent), /C:\\X/);
    await page.close();
  });

  // fraktal at a Pentium's pace writes X for minutes; the page is put away
  // (another tab brought to the front: the browser itself makes it hidden)
  // while X is open, then reloaded: the drive holds X as far as it was written,
  // the bytes the PC still held in its file buffer included.
  test('the files of a run are saved when the page is hidden: X half written survives a reload', {skip: !built(variant, 'fraktal') && 'fraktal not built'}, async () => {
    const native = readFileSync(fraktalX());
    const shot = readPng(join(headless('fraktal', 'x').shots, '0001.png'));
    const page = await openPage(variant, '1024x768');
    await page.select('#speed', 'pentium');
    await run(page, 'fraktal');
    // Column 90 drawn as in the finished picture: more than 64 KiB of X
    // written, more than the PC's file buffer holds.
    const column = 90;
    const want = [];
    for (let y = 0; y < shot.height; y++) want.push(shot.rgba.readUInt32LE((y * shot.width + column) * 4));
    assert.ok(new Set(want).size > 1, 'the column tells drawn from not drawn');
    await page.waitForFunction((x, w) => {
      const c = document.getElementById('monitor');
      const d = new Uint32Array(c.getContext('2d').getImageData(x, 0, 1, c.height).data.buffer);
      return d.length === w.length && d.every((v, i) => v === w[i]);
    }, {timeout: 120000, polling: 250}, column, want);
    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'hidden', {timeout: 5000});
    const kept = () => page.evaluate(async () => (await quarvel.drive.all()).find((f) => f.name === 'X')?.data.length || 0);
    const t0 = Date.now();
    while (!(await kept()) && Date.now() - t0 < 10000) await new Promise((r) => setTimeout(r, 100));
    const length = await kept();
    assert.ok(length > 0, 'nothing of X saved when the page was hidden');
    assert.ok(length >= 768 * (column + 2), `X saved with ${length} bytes, not all that was drawn`);
    assert.equal(await page.evaluate(() => quarvel.run.state), 'running', 'fraktal still writes X');
    await other.close();
    await page.reload();
    await page.waitForFunction(() => window.quarvel && quarvel.ready());
    const x = Buffer.from(await page.evaluate(async () =>
      btoa(String.fromCharCode(...(await quarvel.drive.all()).find((f) => f.name === 'X').data))), 'base64');
    assert.ok(x.length >= length && x.length < native.length, `X of ${x.length} bytes`);
    assert.ok(x.equals(native.subarray(0, x.length)), 'X as fraktal wrote it');
    await page.close();
  });

  // A phone kills a tab in the background without a word: nothing is hidden
  // or closed first. fraktal at a Pentium's pace writes X (768 bytes a
  // column); the browser is killed (SIGKILL) while it draws, then started
  // again on its profile: drive C: holds X as far as it had been drawn, but
  // for what the last fraction of a second drew.
  test('a browser killed mid-run: X as far as it was drawn survives, as fraktal wrote it', {skip: !built(variant, 'fraktal') && 'fraktal not built'}, async () => {
    const native = readFileSync(fraktalX());
    const shot = readPng(join(headless('fraktal', 'x').shots, '0001.png'));
    const profile = mkdtempSync(join(work, 'profile-'));
    const first = await launch({profile});
    let again;
    try {
      const page = await openPage(variant, '1024x768', {on: first});
      await page.select('#speed', 'pentium');
      await run(page, 'fraktal');
      // Column 160 drawn: 122880 bytes of X, between two and three of the
      // PC's 64 KiB file buffers.
      const column = 160;
      const want = [];
      for (let y = 0; y < shot.height; y++) want.push(shot.rgba.readUInt32LE((y * shot.width + column) * 4));
      assert.ok(new Set(want).size > 1, 'the column tells drawn from not drawn');
      await page.waitForFunction((x, w) => {
        const c = document.getElementById('monitor');
        const d = new Uint32Array(c.getContext('2d').getImageData(x, 0, 1, c.height).data.buffer);
        return d.length === w.length && d.every((v, i) => v === w[i]);
      }, {timeout: 300000, polling: 50}, column, want);
      assert.equal(await page.evaluate(() => quarvel.run.state), 'running', 'fraktal still writes X');
      await kill(first);
      again = await launch({profile});
      const reopened = await openPage(variant, '1024x768', {on: again, keep: true});
      const x = Buffer.from(await reopened.evaluate(async () => {
        const f = (await quarvel.drive.all()).find((g) => g.name === 'X');
        let s = '';
        for (let i = 0; f && i < f.data.length; i += 0x8000) s += String.fromCharCode(...f.data.subarray(i, i + 0x8000));
        return btoa(s);
      }), 'base64');
      const drawn = 768 * (column + 1);
      console.log(`# killed with ${drawn} bytes of X drawn: ${x.length} kept`);
      assert.ok(x.equals(native.subarray(0, x.length)), `X of ${x.length} bytes as fraktal wrote it`);
      // Half a file buffer short at most: neither nothing (saved at the
      // close only) nor whole buffers (saved as the PC writes them out).
      assert.ok(x.length >= drawn - 32768 && x.length < native.length, `X kept with ${x.length} bytes, ${drawn} drawn`);
      assert.deepEqual(await pageErrors(reopened), []);
    } finally {
      await kill(first);
      await again?.close();
      rmSync(profile, {recursive: true, force: true});
    }
  });

  test('full storage: one message naming it, and the run ends', {skip: !built(variant, 'fraktal') && 'fraktal not built'}, async () => {
    const page = await openPage(variant, '1024x768');
    // The browser's storage full for files above 64 KiB, as IndexedDB tells
    // it: the transaction aborts with a QuotaExceededError (headless chromium
    // keeps no quota override for IndexedDB writes).
    // (A transaction of two such writes is aborted once: WebKit lets the
    // second put in and then refuses a second abort.)
    await page.evaluate(() => {
      const put = IDBObjectStore.prototype.put;
      const aborted = new WeakSet();
      IDBObjectStore.prototype.put = function (value, ...rest) {
        const request = put.call(this, value, ...rest);
        const t = this.transaction;
        if (value && value.data && value.data.length > 65536 && !aborted.has(t)) {
          aborted.add(t);
          Object.defineProperty(t, 'error', {value: new DOMException('The quota has been exceeded.', 'QuotaExceededError')});
          t.abort();
        }
        return request;
      };
    });
    await run(page, 'fraktal');
    await waitFor(page, 1, 600000);
    await page.waitForFunction(() => quarvel.run.storageError, {timeout: 20000});
    await press(page, 'x');
    assert.equal(await ended(page), 0);
    const status = await page.$eval('#status', (e) => e.textContent);
    assert.match(status, /^fraktal ended with exit code 0 — drive C: could not be saved \(QuotaExceededError: .*full/);
    const log = await page.$eval('#log', (e) => e.textContent);
    assert.equal(log.split('QuotaExceededError').length - 1, 1, log);
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });

  test('a drive name is one DOS name: others are refused at upload and left out of runs', {skip: !built(variant, 'ringe') && 'ringe not built'}, async () => {
    const page = await openPage(variant, '640x480');
    // Records an older page or a script may have left.
    await page.evaluate(async () => {
      for (const name of ['../x', '', '.', 'sub/', 'a\\b']) await quarvel.drive.put(name, new Uint8Array([1]));
    });
    const dir = mkdtempSync(join(work, 'names-'));
    const names = ['BILD.PIC', 'a long name.pic', 'toolongname.pic', 'x.y.z', 'CON.txt'];
    for (const n of names) writeFileSync(join(dir, n), n);
    const input = await page.$('#upload');
    await input.uploadFile(...names.map((n) => join(dir, n)));
    await page.waitForFunction(() => !document.getElementById('drive-message').hidden, {timeout: 10000});
    const message = await page.$eval('#drive-message', (e) => e.textContent);
    for (const n of names.slice(1)) assert.ok(message.includes(`"${n}"`), `${n} in: ${message}`);
    assert.ok(!message.includes('"BILD.PIC"'), message);
    const stored = await page.evaluate(async () => (await quarvel.drive.all()).map((f) => f.name).sort());
    assert.deepEqual(stored, ['', '.', '../x', 'BILD.PIC', 'a\\b', 'sub/']);
    // The run starts, runs and ends as if they were not there.
    const native = headless('ringe', 'x');
    await run(page, 'ringe');
    assert.equal(await playAgainstShots(page, [], native.shots, 'ringe'), 1);
    await press(page, 'x');
    assert.equal(await ended(page), 0);
    const log = await page.$eval('#log', (e) => e.textContent);
    assert.equal(log.split('left out of the run').length - 1, 5, log);
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });

  // What the drive's storage holds may be anything (a script of the origin,
  // an older page, a write lost half way): a file is its record and its
  // chunks, each where the file so far ends; the rest is passed over.
  test('drive C: read back as anything: a file is its record and the chunks that follow it on; other records are passed over', {skip: !built(variant, 'ringe') && 'ringe not built'}, async () => {
    const page = await openPage(variant, '640x480');
    await page.evaluate(() => new Promise((resolve, reject) => {
      const req = indexedDB.open('quarvel-drive-c');
      req.onerror = () => reject(req.error);
      req.onsuccess = () => {
        const t = req.result.transaction(['files', 'chunks'], 'readwrite');
        const files = t.objectStore('files');
        const chunks = t.objectStore('chunks');
        const b = (...v) => new Uint8Array(v);
        files.put({name: 'A.TXT', data: b(1, 2)});
        chunks.put({name: 'A.TXT', at: 3, data: b(4, 5)});
        chunks.put({name: 'A.TXT', at: 2, data: b(3)});
        chunks.put({name: 'A.TXT', at: 'x', data: b(6)});  // no place
        files.put({name: 'B.TXT', data: b(9)});
        chunks.put({name: 'B.TXT', at: 2, data: b(7)});  // a gap: B ends before it
        chunks.put({name: 'B.TXT', at: 3, data: b(8)});
        files.put({name: 'C.TXT', data: b()});
        chunks.put({name: 'C.TXT', at: 0, data: 'text'});  // no bytes: C ends there
        chunks.put({name: 'C.TXT', at: 4, data: b(1)});
        chunks.put({name: 'D.TXT', at: 0, data: b(1)});  // no file
        files.put({name: 'E.TXT', data: 'text'});
        files.put({name: 7, data: b(1)});
        files.put({name: 'F.TXT', data: [1, 2]});
        t.oncomplete = () => {
          req.result.close();
          resolve();
        };
        t.onerror = () => reject(t.error);
      };
    }));
    await page.reload();
    await page.waitForFunction(() => window.quarvel && quarvel.ready());
    const want = [['A.TXT', [1, 2, 3, 4, 5]], ['B.TXT', [9]], ['C.TXT', []]];
    const read = () => page.evaluate(async () =>
      (await quarvel.drive.all()).map((f) => [f.name, [...f.data]]).sort((x, y) => (x[0] < y[0] ? -1 : 1)));
    assert.deepEqual(await read(), want);
    await page.waitForFunction(() => document.querySelectorAll('#drive-files tr').length === 3, {timeout: 10000});
    // A run merges the chunks into their files, and runs as if nothing were amiss.
    const native = headless('ringe', 'x');
    await run(page, 'ringe');
    assert.equal(await playAgainstShots(page, [], native.shots, 'ringe'), 1);
    await press(page, 'x');
    assert.equal(await ended(page), 0);
    assert.deepEqual(await read(), want);
    const left = await page.evaluate(() => new Promise((resolve) => {
      const req = indexedDB.open('quarvel-drive-c');
      req.onsuccess = () => {
        const g = req.result.transaction('chunks').objectStore('chunks').count();
        g.onsuccess = () => {
          req.result.close();
          resolve(g.result);
        };
      };
    }));
    assert.equal(left, 0, 'chunks left after the run');
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });

  test('one DOS name, one file: of two uploads that differ only in case the second is refused; an upload replaces a file of the drive in any case', async () => {
    const page = await openPage(variant, '640x480');
    const dir = mkdtempSync(join(work, 'case-'));
    mkdirSync(join(dir, 'a'));
    mkdirSync(join(dir, 'b'));
    writeFileSync(join(dir, 'a', 'PIC.X'), 'first');
    writeFileSync(join(dir, 'a', 'pic.x'), 'second');
    writeFileSync(join(dir, 'a', 'OTHER.X'), 'other');
    writeFileSync(join(dir, 'b', 'Pic.X'), 'third');
    const stored = () => page.evaluate(async () => (await quarvel.drive.all())
      .map((f) => [f.name, new TextDecoder().decode(f.data)]).sort());
    const input = await page.$('#upload');
    await input.uploadFile(join(dir, 'a', 'PIC.X'), join(dir, 'a', 'pic.x'), join(dir, 'a', 'OTHER.X'));
    await page.waitForFunction(() => !document.getElementById('drive-message').hidden, {timeout: 10000});
    const message = await page.$eval('#drive-message', (e) => e.textContent);
    assert.ok(message.includes('"pic.x"') && !message.includes('"PIC.X" (') && !message.includes('OTHER'), message);
    assert.match(message, /"pic\.x" \(the same DOS name as "PIC\.X"/);
    assert.deepEqual(await stored(), [['OTHER.X', 'other'], ['PIC.X', 'first']]);
    await input.uploadFile(join(dir, 'b', 'Pic.X'));
    await page.waitForFunction(() => document.getElementById('drive-message').hidden, {timeout: 10000});
    assert.deepEqual(await stored(), [['OTHER.X', 'other'], ['Pic.X', 'third']]);
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });
});

// The screen as the page's Screenshot takes it (unscaled), against a headless shot.
async function sameScreenAsShot(page, shotPath, what) {
  const b64 = await page.evaluate(async () => {
    const f = await quarvel.shot();
    let s = '';
    for (let i = 0; i < f.rgba.length; i += 0x8000) s += String.fromCharCode(...f.rgba.subarray(i, i + 0x8000));
    return [f.width, f.height, btoa(s)];
  });
  const want = readPng(shotPath);
  assert.deepEqual([b64[0], b64[1]], [want.width, want.height], `${what}: screen size`);
  assert.ok(Buffer.from(b64[2], 'base64').equals(want.rgba), `${what}: the screen differs from ${shotPath}`);
}

// A phone or a small machine (little memory or few cores) loads no runner
// ahead before its first Run; after a run it loads the next one ahead. A
// page hidden for a few seconds lets go of the runner loaded ahead and loads it again when
// it is shown.
test('a device of little memory or few cores loads no runner ahead before its first Run; a hidden page lets go of it', {skip: (!built(variants[0], 'fraktal') && 'fraktal not built') ||
  (engine.startsWith('webkit') && 'WebDriver runs no script before the page\'s own')}, async () => {
  const variant = variants[0];
  for (const [memory, cores, lean] of [[2, 8, true], [8, 4, true], [8, 8, false], [undefined, 16, false]]) {
    const page = await openPage(variant, '1024x768', {device: {memory, cores}});
    const what = `${memory} GiB, ${cores} cores`;
    assert.equal(await page.evaluate(() => quarvel.lean()), lean, what);
    assert.equal(await page.evaluate(() => quarvel.warm()?.program ?? null), lean ? null : 'fraktal', what);
    await page.close();
  }
  const page = await openPage(variant, '1024x768', {device: {memory: 2, cores: 8}});
  await run(page, 'fraktal');
  await waitFor(page, 1, 600000);
  await press(page, 'x');
  assert.equal(await ended(page), 0);
  await page.waitForFunction(() => quarvel.warm()?.program === 'fraktal' && quarvel.warm().loaded, {timeout: 60000});
  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', {timeout: 5000});
  await page.waitForFunction(() => quarvel.warm() === null, {timeout: 20000, polling: 250});  // a few seconds after
  await page.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'visible', {timeout: 5000});
  await page.waitForFunction(() => quarvel.warm()?.program === 'fraktal' && quarvel.warm().loaded, {timeout: 60000});
  await other.close();
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});

describe('on a phone', () => {
  const variant = variants.includes('threads') ? 'threads' : variants[0];
  // Touch where the engine synthesises it (Chromium); elsewhere clicks, and
  // the On-screen keys button a page with a mouse shows.
  const touch = canTouch();
  const phone = touch ? {width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true}
    : {width: 360, height: 740, deviceScaleFactor: 1};

  // Nothing wider than the screen, and every button big enough for a finger.
  async function fits(page, what) {
    const [scroll, width, small] = await page.evaluate(() => [document.documentElement.scrollWidth, innerWidth,
      [...document.querySelectorAll('button, .button, input:not([hidden]), select')].filter((b) => {
        const r = b.getBoundingClientRect();
        return r.width > 0 && (r.width < 44 || r.height < 44);
      }).map((b) => b.id || b.textContent)]);
    assert.ok(scroll <= width, `${what}: the page is ${scroll} px wide in ${width} px`);
    assert.deepEqual(small, [], `${what}: touch targets under 44 px`);
  }

  test('palshow from on-screen keys and the system keyboard, in the width of the phone (tapped in Chromium, clicked elsewhere; WebKit\'s window is 447 px at its narrowest)', {skip: !built(variant, 'palshow') && 'palshow not built'}, async () => {
    const x = fraktalX();
    const native = headless('palshow', '<ret>#5<ret>63<ret>0<ret>0<ret><esc>', {files: {X: readFileSync(x)}});
    assert.equal(native.code, 0);
    const page = await browser.newPage();
    await page.setViewport(phone);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.errors = errors;
    await page.goto(`${server.url}?variant=${variant}`);
    await page.waitForFunction(() => window.quarvel && quarvel.ready());
    await page.evaluate(() => quarvel.drive.replace([]));
    await fits(page, 'before a run');
    // The Run buttons come first before a run, the monitor in it.
    assert.ok(await page.$eval('button.run', (c) => c.getBoundingClientRect().bottom <= innerHeight));
    await upload(page, [x]);
    await tap(await page.$('button.run[data-program=palshow]'));
    await waitFor(page, 1);
    if (!touch) await page.click('#show-keys');
    assert.ok(await page.$eval('#monitor', (c) => c.getBoundingClientRect().top < 40));
    assert.equal(await page.$eval('#touch', (e) => e.hidden), false, 'the on-screen keys are shown');
    await fits(page, 'palshow running');
    for (const width of [390, 412]) {
      await page.setViewport({...phone, width});
      await fits(page, `${width} px`);
    }
    const key = async (name) => tap(await page.$(`#touch-keys button[data-key="${name}"]`));
    // Return, then '#', '5', Return from the on-screen keys; '6', '3', Return
    // and '0', Return from the system keyboard; '0', Return on screen again.
    const steps = [() => key('Enter'), () => key('#'), () => key('5'), () => key('Enter'),
      async () => {
        await tap(await page.$('#type'));
        await page.keyboard.type('6');
      }, () => page.keyboard.type('3'), () => page.keyboard.press('Enter'),
      () => page.keyboard.type('0'), () => page.keyboard.press('Enter'),
      () => key('0'), () => key('Enter')];
    for (let i = 0; i < steps.length; i++) {
      await waitFor(page, i + 1);
      if (i === 1) await sameScreenAsShot(page, join(native.shots, '0002.png'), 'the picture');
      await steps[i]();
    }
    await waitFor(page, steps.length + 1);
    await sameScreenAsShot(page, join(native.shots, String(steps.length + 1).padStart(4, '0') + '.png'), 'entry 5 set to red');
    await key('Escape');
    assert.equal(await ended(page), 0);
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });
  test('a phone of 390 x 844: Run on arrival; in a run the monitor stays in view above the keys, beside them on its side; keys in words (tapped in Chromium, clicked elsewhere)', {skip: !built(variant, 'palshow') && 'palshow not built'}, async () => {
    const tall = {...phone, width: 390, height: 844};
    const page = await browser.newPage();
    await page.setViewport(tall);
    await page.goto(`${server.url}?variant=${variant}`);
    await page.waitForFunction(() => window.quarvel && quarvel.ready());
    await page.evaluate(() => quarvel.drive.replace([]));
    const rect = (sel) => page.$eval(sel, (e) => {
      const r = e.getBoundingClientRect();
      return {top: r.top, bottom: r.bottom, left: r.left, right: r.right};
    });
    assert.ok((await rect('button.run')).bottom <= 844, 'a Run button on arrival');
    await upload(page, [fraktalX()]);
    await tap(await page.$('button.run[data-program=palshow]'));
    await waitFor(page, 1);
    if (!touch) await page.click('#show-keys');
    // The last of palshow's keys scrolled to: the monitor is still all in view.
    await page.$eval('#touch-keys .key-group:last-child button.key:last-child', (b) => b.scrollIntoView({block: 'end'}));
    const monitor = await rect('#monitor');
    assert.ok(monitor.top >= 0 && monitor.bottom <= 844, `the monitor at ${monitor.top}..${monitor.bottom} with the last key in view`);
    const last = await rect('#touch-keys .key-group:last-child button.key:last-child');
    // (below a pixel over the edge: WebKit scrolls by whole pixels, the key's box has fractions)
    assert.ok(last.top >= monitor.bottom && last.bottom < 845, `the last key in view under the monitor: ${JSON.stringify([monitor, last])}`);
    await tap(await page.$('#touch-keys .key-group:last-child button.key:last-child'));  // Return: the picture
    await waitFor(page, 2);
    // Every key says what it does in words; the typing field has a visible label.
    const unlabelled = await page.$$eval('button.key', (bs) => bs.filter((b) => {
      const words = b.textContent.replace(/Esc|Ctrl|Return/g, '');
      const swap = /^swap/.test(b.querySelector('small')?.textContent || '');
      return !/[a-z]{3,}/.test(words) || /two codes/.test(words) || (swap && !/(red|green|blue).*(red|green|blue)/.test(words));
    }).map((b) => b.textContent));
    assert.deepEqual(unlabelled, []);
    assert.match(await page.$eval('#typing', (i) => (i.labels[0] && i.labels[0].textContent) || ''), /[a-z]{4,}/);
    // Full screen: no advice to hold a key a phone has not; the button leaves it.
    await tap(await page.$('#fullscreen'));
    await page.waitForFunction(() => document.fullscreenElement && /full screen:/.test(document.getElementById('status').textContent));
    assert.doesNotMatch(await page.$eval('#status', (e) => e.textContent), /hold Esc/);
    assert.equal(await page.$eval('#fullscreen', (e) => e.textContent), 'Leave full screen');
    await tap(await page.$('#fullscreen'));
    await page.waitForFunction(() => !document.fullscreenElement);
    // On its side: the keys beside the monitor, the first of them in view.
    await page.setViewport({...tall, width: 844, height: 390, isLandscape: true});
    await page.evaluate(() => document.getElementById('screen').scrollIntoView());
    const side = await rect('#monitor');
    const esc = await rect('#touch-keys button.key');
    assert.ok(side.top >= 0 && side.bottom <= 390, `the monitor on its side at ${side.top}..${side.bottom}`);
    assert.ok(esc.left >= side.right && esc.bottom <= 390, `the Esc key beside the monitor: ${JSON.stringify(esc)}`);
    await page.$eval('#touch-keys .key-group:last-child button.key:last-child', (b) => b.scrollIntoView({block: 'end'}));
    const stays = await rect('#monitor');
    assert.ok(stays.top >= 0 && stays.bottom <= 390, 'the monitor stays in view beside the last key');
    await page.focus('#monitor');
    await press(page, 'Escape');
    assert.equal(await ended(page), 0);
    await page.close();
  });
});

describe('links', () => {
  const variant = variants.includes('threads') ? 'threads' : variants[0];

  test('a link replays a palshow script; Copy link gives the run with the keys typed since', {skip: !built(variant, 'palshow') && 'palshow not built'}, async () => {
    const x = fraktalX();
    const script = 'xnri0#5<ret>63<ret>0<ret>0<ret>';  // 15 keys, one a wait
    const native = headless('palshow', script + 'c<esc>', {args: ['c:\\x'], files: {X: readFileSync(x)}});
    assert.equal(native.code, 0);
    const shot = (n) => join(native.shots, String(n).padStart(4, '0') + '.png');
    const page = await openPage(variant, '1024x768');
    await upload(page, [x]);
    const link = `${server.url}?variant=${variant}&monitor=1024x768#program=palshow&args=${encodeURIComponent('c:\\x')}` +
      `&keys=${encodeURIComponent(script)}`;
    await page.goto(link);
    await waitFor(page, 16);
    await sameAsShot(page, shot(16), 'the script replayed');
    await page.focus('#monitor');
    await press(page, 'c');
    await waitFor(page, 17);
    await sameAsShot(page, shot(17), 'a key typed after it');
    await page.click('#copy-link');
    await page.waitForFunction(() => document.getElementById('link').value);
    const copied = await page.$eval('#link', (e) => e.value);
    const hash = new URLSearchParams(new URL(copied).hash.slice(1));
    assert.equal(hash.get('program'), 'palshow');
    assert.equal(hash.get('args'), 'c:\\x');
    assert.equal(hash.get('keys'), script + 'c');
    // The copied link, opened anew, comes to the same screen.
    const again = await browser.newPage();
    await again.setViewport({width: 1280, height: 1024, deviceScaleFactor: 1});
    await again.goto(copied);
    await waitFor(again, 17);
    await sameAsShot(again, shot(17), 'the copied link');
    await again.focus('#monitor');
    await press(again, 'Escape');
    assert.equal(await ended(again), 0);
    await again.close();
    await page.focus('#monitor');
    await press(page, 'Escape');
    assert.equal(await ended(page), 0);
    await page.close();
  });
});

// The page's address is anyone's to write: a link may carry any query and
// fragment. Code that tells a page of the same origin that it ran, wherever it
// runs (the page, a worker of it), over a broadcast channel.
const kRan = "new BroadcastChannel('quarvel-ran').postMessage(String(self.location.href))";

// A key script beyond ASCII reaches the program as UTF-8, as PC_KEYS does
// headless: 'ü' is code page 437's 129 (any key ends ringe), '€' is none of
// its characters (a script error, exit code 4, the headless run's message).
test("a link's keys beyond ASCII reach the program as the headless run's do", {skip: !built(variants[0], 'ringe') && 'ringe not built'}, async () => {
  const page = await openPage(variants[0], '640x480');
  for (const [keys, code, message] of [['ü', 0, ''], ['€', 4, 'ringe: PC_KEYS: position 1: expected a character of code page 437']]) {
    const native = headless('ringe', keys);
    assert.equal(native.code, code, `headless ringe with ${keys}`);
    await page.goto(`${server.url}?variant=${variants[0]}&monitor=640x480#program=ringe&keys=${encodeURIComponent(keys)}`);
    await page.waitForFunction(() => window.quarvel && quarvel.ready());
    assert.equal(await ended(page, 30000), code, keys);
    assert.deepEqual(await page.evaluate(() => quarvel.run.out), message ? [message] : [], keys);
  }
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});

describe("no script but the build's own", () => {
  const variant = variants.includes('threads') ? 'threads' : variants[0];
  let other;  // another origin on this machine, whose every answer is kRan
  before(async () => {
    other = createServer((req, res) => {
      res.writeHead(200, {'Content-Type': 'text/javascript', 'Cross-Origin-Resource-Policy': 'cross-origin',
        'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store'});
      res.end(kRan);
    });
    await new Promise((r) => other.listen(0, '127.0.0.1', r));
  });
  after(() => other?.close());
  const otherScript = () => `http://127.0.0.1:${other.address().port}/x.js`;

  // A page of the origin that hears what ran (and makes blob: URLs of kRan).
  async function listener(url) {
    const page = await browser.newPage();
    await page.goto(`${url}?variant=${variant}&warm=0`);
    await page.waitForFunction(() => window.quarvel && quarvel.ready(), {timeout: 30000});
    await page.evaluate(() => {
      window.ran = [];
      new BroadcastChannel('quarvel-ran').onmessage = (e) => window.ran.push(e.data);
    });
    return page;
  }

  test('?variant= takes threads or single only: a script URL there is ignored with a line in the log, runs nowhere, and the link runs', {skip: !built(variant, 'ringe') && 'ringe not built'}, async () => {
    const listen = await listener(server.url);
    const blob = await listen.evaluate((code) => URL.createObjectURL(new Blob([code], {type: 'text/javascript'})), kRan);
    const cases = [
      `data:text/javascript,${kRan}//`,  // the runner imported VARIANT/ringe.js: the rest is a comment
      `${blob}#`,
      `javascript:${kRan}//`,
      otherScript() + '#',
      '../threads',
    ];
    for (const value of cases) {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(`${server.url}?variant=${encodeURIComponent(value)}&monitor=640x480#program=ringe&keys=x`);
      await page.waitForFunction(() => window.quarvel && quarvel.ready(), {timeout: 30000});
      assert.equal(await ended(page, 30000), 0, `ringe from a link with ?variant=${value}`);
      const log = await page.$eval('#log', (e) => e.textContent);
      assert.match(log, /^! \?variant=".*" ignored: the page's builds are threads and single$/m, `${value}: ${log}`);
      assert.equal(log.split('ignored').length - 1, 1, log);
      assert.deepEqual(errors, [], value);
      await page.close();
    }
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(await listen.evaluate(() => window.ran), [], 'a script of the query ran');
    await listen.close();
  });

  // The second wall: whatever the page's own code does, the browser runs no
  // script but the origin's files, in the page and in its workers, whether
  // the policy comes from the server or from the service worker (a plain
  // static host sends none).
  //
  // In a worker: the page starts one of the origin's own scripts (a copy of
  // the build with it beside), which has the runner's policy (the server's
  // or the service worker's, on its script's answer) and tries the same;
  // where the engine's protocol reaches the page's workers (Chromium: not
  // Firefox over BiDi nor WebDriver) the runner itself tries too.
  const kProbe = `'use strict';
onmessage = async (e) => {
  const {code, other} = e.data;
  const blob = () => URL.createObjectURL(new Blob([code], {type: 'text/javascript'}));
  for (const src of ['data:text/javascript,' + code, blob(), other]) {
    try {
      importScripts(src);
    } catch {
      // refused
    }
  }
  for (const f of [() => (0, eval)(code), () => new Function(code)(), () => new Worker(blob()),
    () => new Worker('data:text/javascript,' + code)]) {
    setTimeout(() => {
      try {
        f();
      } catch {
        // refused
      }
    });
  }
  import('data:text/javascript,' + code).catch(() => {});
  setTimeout(() => postMessage('tried'), 500);
};
`;
  test("the content security policy: the page and its workers load no script from data:, blob:, javascript:, inline, eval or another origin (a worker of its policy everywhere, the runner itself where the protocol reaches it: Chromium); every response carries it", {skip: !built(variant, 'ringe') && 'ringe not built'}, async () => {
    const copy = mkdtempSync(join(work, 'site-'));
    cpSync(site, copy, {recursive: true, filter: (from) => !/\/cmake-[^/]*$/.test(from)});
    writeFileSync(join(copy, 'policycheck.js'), kProbe);
    const isolated = await serve(copy);
    const plain = await serve(copy, {isolated: false});
    try {
      for (const [url, from] of [[isolated.url, 'the server'], [plain.url, 'the service worker']]) {
        const listen = await listener(url);
        const page = await browser.newPage();
        await page.goto(`${url}?variant=${variant}&warm=1`);
        await page.waitForFunction(() => window.quarvel && quarvel.ready(), {timeout: 30000});
        if (from === 'the service worker') {
          assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller), 'the service worker answers');
        }
        await page.waitForFunction(() => quarvel.warm()?.loaded, {timeout: 60000});
        await page.evaluate(async (code, other) => {
          const blob = () => URL.createObjectURL(new Blob([code], {type: 'text/javascript'}));
          const attempt = async (f) => {
            try {
              await f();
            } catch {
              // refused: what counts is whether the code ran
            }
          };
          await attempt(() => import('data:text/javascript,' + code));
          await attempt(() => import(blob()));
          // Strings as code, from a task of the page's own (DevTools lets
          // the code it evaluates itself do so).
          setTimeout(() => attempt(() => (0, eval)(code)));
          setTimeout(() => attempt(() => new Function(code)()));
          await attempt(() => setTimeout(code));
          await attempt(() => new Worker(blob()));
          await attempt(() => new Worker('data:text/javascript,' + code));
          for (const src of [null, 'data:text/javascript,' + code, blob(), other]) {
            const s = document.createElement('script');
            if (src) s.src = src;
            else s.textContent = code;
            document.body.append(s);
          }
          const a = document.createElement('a');
          a.href = 'javascript:' + code;
          document.body.append(a);
          a.click();
          const d = document.createElement('div');
          d.setAttribute('onclick', code);
          document.body.append(d);
          d.click();
        }, kRan, otherScript());
        await page.evaluate((code, other) => new Promise((resolve, reject) => {
          const probe = new Worker('policycheck.js');
          probe.onmessage = (e) => (e.data === 'tried' ? resolve() : reject(new Error(`the probe said ${e.data}`)));
          probe.onerror = (e) => reject(new Error(`the probe did not run: ${e.message}`));
          setTimeout(() => reject(new Error('the probe gave no answer in 30 s')), 30000);
          probe.postMessage({code, other});
        }), kRan, otherScript());
        const runner = engine === 'chromium' ? page.workers().find((w) => w.url().endsWith('/runner.js')) : null;
        if (engine === 'chromium') assert.ok(runner, `the runner among ${page.workers().map((w) => w.url())}`);
        await runner?.evaluate(async (code, other) => {
          const blob = () => URL.createObjectURL(new Blob([code], {type: 'text/javascript'}));
          for (const src of ['data:text/javascript,' + code, blob(), other]) {
            try {
              importScripts(src);
            } catch {
              // refused
            }
          }
          setTimeout(() => {
            try {
              (0, eval)(code);
            } catch {
              // refused
            }
          });
          try {
            new Worker(blob());
          } catch {
            // refused
          }
        }, kRan, otherScript());
        // Every file of the build comes with the policy, as does a miss.
        // (the check's own script among them)
        const files = ['', 'nothere.js', ...readdirSync(copy).filter((f) => statSync(join(copy, f)).isFile()),
          ...['threads', 'single', 'tools'].flatMap((d) => existsSync(join(copy, d)) ? readdirSync(join(copy, d)).map((f) => `${d}/${f}`) : [])];
        const policies = await page.evaluate(async (names) => {
          const out = {};
          for (const n of names) out[n] = (await fetch(n, {cache: 'no-store'})).headers.get('content-security-policy');
          return out;
        }, files);
        for (const [name, policy] of Object.entries(policies)) {
          const script = (policy || '').split(';').map((d) => d.trim()).find((d) => d.startsWith('script-src'));
          assert.equal(script, "script-src 'self' 'wasm-unsafe-eval'", `${from}: ${name || './'}: ${policy}`);
          const worker = (policy || '').split(';').map((d) => d.trim()).find((d) => d.startsWith('worker-src'));
          assert.equal(worker, "worker-src 'self'", `${from}: ${name || './'}: ${policy}`);
        }
        await new Promise((r) => setTimeout(r, 1000));
        assert.deepEqual(await listen.evaluate(() => window.ran), [], `${from}: a script not of the build ran`);
        // The page still runs its programs.
        await page.evaluate(() => quarvel.start('ringe', [], 'x'));
        assert.equal(await ended(page, 30000), 0, `${from}: ringe`);
        await page.close();
        await listen.close();
      }
    } finally {
      await plain.close();
      await isolated.close();
    }
  });

  test("the service worker keeps the build's own files only, each under its own name", {skip: !built(variant, 'ringe') && 'ringe not built'}, async () => {
    const plain = await serve(site, {isolated: false});
    const page = await browser.newPage();
    try {
      await page.goto(`${plain.url}?variant=${encodeURIComponent('data:text/javascript,1//')}&monitor=1x1#program=ringe&keys=x`);
      await page.waitForFunction(() => window.quarvel && quarvel.ready(), {timeout: 30000});
      assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller), 'the service worker answers');
      await ended(page, 30000);
      // Files asked for with a query, one that is not the build's, and the
      // service worker's own script.
      await page.evaluate(async () => {
        for (const n of ['threads/ringe.js?x=1', 'index.html?variant=tools', 'nothere.js', 'sw.js', 'style.css#x',
          'single/ringe.js?', './?keys=x']) await fetch(n).catch(() => {});
      });
      const kept = await page.evaluate(async () => {
        const out = [];
        for (const name of await caches.keys()) for (const r of await (await caches.open(name)).keys()) out.push(r.url);
        return out;
      });
      const own = new Set(['', ...readdirSync(site).filter((f) => statSync(join(site, f)).isFile() && f !== 'sw.js'),
        ...['threads', 'single', 'tools', 'samples'].flatMap((d) => existsSync(join(site, d)) ? readdirSync(join(site, d)).map((f) => `${d}/${f}`) : [])]
        .map((f) => plain.url + f));
      assert.ok(kept.length > 0, 'nothing kept');
      for (const url of kept) assert.ok(own.has(url), `kept: ${url}`);
    } finally {
      await page.close();
      await plain.close();
    }
  });
});

describe('the address and the uploads, as anyone may write them', () => {
  const variant = variants.includes('threads') ? 'threads' : variants[0];

  test('a link names one of the five programs, as an own name: others get the page\'s message and start nothing', async () => {
    const page = await openPage(variant, '640x480');
    for (const name of ['constructor', '__proto__', 'toString', 'hasOwnProperty', 'valueOf', 'FRAKTAL', 'ringe.js', 'x']) {
      await page.evaluate((n) => { location.hash = 'program=' + encodeURIComponent(n); }, name);
      await page.waitForFunction((n) => document.getElementById('status').textContent.includes(n), {timeout: 5000}, name)
        .catch(() => {});
      const status = await page.$eval('#status', (e) => e.textContent);
      assert.ok(status.endsWith(` — the link names no program of this page: "${name}"`), status);
      assert.deepEqual(await page.evaluate(() => [quarvel.run.worker, quarvel.run.state]), [null, 'idle'], name);
    }
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });

  // An 8K screen in full screen makes a 5760 x 4320 monitor, more than the
  // threads build's memory holds as one frame: the frame stops at 4096 on its
  // long side, and the browser scales the canvas above that.
  test('a monitor past 4096 device pixels: the frame is at most 4096 on its long side and the browser scales it; ?monitor= past that is ignored', {skip: !built(variant, 'fraktal') && 'fraktal not built'}, async (t) => {
    const scaled = await scaledLaunch(browser, 6);
    t.after(() => scaled.own && scaled.browser.close());
    const page = await scaled.browser.newPage();
    await page.setViewport({width: 1280, height: 1024, deviceScaleFactor: 6});
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(`${server.url}?variant=${variant}`);
    await page.waitForFunction(() => window.quarvel && quarvel.ready());
    await page.evaluate(() => quarvel.drive.replace([]));
    const size = () => page.$eval('#monitor', (c) => [c.width, c.height, c.getBoundingClientRect().width * devicePixelRatio]);
    const [w, h, box] = await size();
    assert.ok(box > 5760, `the monitor's box is ${box} device pixels wide`);
    assert.deepEqual([w, h], [4096, 3072]);
    for (const program of ['ringe', 'fraktal']) {
      await page.evaluate((p) => quarvel.start(p, [], ''), program);
      await waitFor(page, 1, 600000);
      // The picture across the canvas.
      const lit = await page.evaluate(() => {
        const c = document.getElementById('monitor');
        const d = c.getContext('2d').getImageData(0, c.height >> 1, c.width, 1).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) n++;
        return n;
      });
      assert.ok(lit > 1000, `${program}: ${lit} lit pixels across the middle`);
      await page.focus('#monitor');
      await press(page, 'x');
      assert.equal(await ended(page), 0, program);
    }
    // The runner asked for a larger frame than that gets a frame of 4096 at most.
    await page.evaluate(() => quarvel.start('ringe', [], ''));
    await waitFor(page, 1);
    const frames = await page.evaluate(() => new Promise((resolve) => {
      const seen = [];
      quarvel.run.worker.addEventListener('message', (e) => {
        if (e.data.type === 'frame') seen.push([e.data.width, e.data.height]);
        else if (e.data.type === 'exit') seen.push(`the run ended: ${quarvel.run.out.join(' | ')}`);
      });
      quarvel.run.worker.postMessage({type: 'size', width: 7680, height: 5760});
      setTimeout(() => resolve(seen), 2000);
    }));
    assert.ok(frames.length > 0 && frames.every((f) => Array.isArray(f) && f[0] === 4096 && f[1] === 3072),
      JSON.stringify(frames));
    await page.focus('#monitor');
    await press(page, 'x');
    assert.equal(await ended(page), 0);
    assert.deepEqual(errors, []);
    // A ?monitor= past 4096 is ignored (the box's size, at most 4096), with a line.
    await page.goto(`${server.url}?variant=${variant}&monitor=8000x6000`);
    await page.waitForFunction(() => window.quarvel && quarvel.ready());
    assert.deepEqual((await size()).slice(0, 2), [4096, 3072]);
    await page.evaluate(() => quarvel.start('ringe', [], 'x'));
    assert.equal(await ended(page, 30000), 0);
    assert.match(await page.$eval('#log', (e) => e.textContent), /^! \?monitor="8000x6000" ignored: /m);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // A key script holds 16 MiB: a longer one is refused before the run, with
  // one line; a link of a long script runs (the longest a URL of the browser
  // may be is 2 MiB).
  test('a key script past 16 MiB is refused with one line, before the run', async () => {
    const page = await openPage(variant, '640x480');
    const most = 16 * 1024 * 1024;
    // 'ü' is two bytes of UTF-8: half as many of them as bytes make the limit.
    for (const [script, bytes] of [['x', most + 1], ['ü', most + 2]]) {
      await page.evaluate((s, n) => quarvel.start('ringe', [], s.repeat(n)), script, script === 'x' ? most + 1 : most / 2 + 1);
      const status = await page.$eval('#status', (e) => e.textContent);
      assert.ok(status.endsWith(` — ringe not started: its key script is ${bytes.toLocaleString('en')} bytes, ` +
        'more than a key script holds (16 MiB, 16,777,216 bytes)'), status);
      assert.deepEqual(await page.evaluate(() => [quarvel.run.worker, quarvel.run.state]), [null, 'idle']);
    }
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });

  // Firefox takes no URL past 1 MiB (network.standard-url.max-length): a
  // link of a million keys there.
  const linkKeys = engine === 'firefox' ? 1000000 : 1500000;
  test(`a link of ${linkKeys === 1500000 ? '1.5 million keys' : 'a million keys (Firefox takes no URL past 1 MiB)'} runs, and so does the largest key script`, {skip: !built(variant, 'ringe') && 'ringe not built'}, async () => {
    const page = await openPage(variant, '640x480');
    await page.goto(`${server.url}?variant=${variant}&monitor=640x480#program=ringe&keys=${'x'.repeat(linkKeys)}`);
    await page.waitForFunction(() => window.quarvel && quarvel.ready());
    assert.equal(await ended(page, 60000), 0, (await page.evaluate(() => quarvel.run.out)).join(' | '));
    await page.evaluate(() => quarvel.start('ringe', [], 'x'.repeat(16 * 1024 * 1024)));
    assert.equal(await ended(page, 60000), 0, (await page.evaluate(() => quarvel.run.out)).join(' | '));
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });
});

// A key as the browser's own keyboard sends it (a raw key down, then up): the
// browser sees it first and, in full screen without Keyboard Lock, keeps Esc
// to leave full screen. (puppeteer's press sends a plain key down, which
// passes by the browser's full screen handling.)
async function rawKey(page, key, code) {
  if (engine !== 'chromium') return page.keyboard.press(key);  // BiDi's and WebDriver's keys are the browser's own
  const cdp = await page.createCDPSession();
  for (const type of ['rawKeyDown', 'keyUp'])
    await cdp.send('Input.dispatchKeyEvent', {type, key, code: key, windowsVirtualKeyCode: code, nativeVirtualKeyCode: code});
  await cdp.detach();
}

// palshow's help screen ends with exit code 0 on Esc; another key would look
// for its picture (none here: exit code 3). With the browser's Keyboard Lock
// Esc reaches the program in full screen; without it (Firefox, Safari: the
// API hidden here) Esc leaves full screen, as the page says.
test('full screen locks the keyboard where the engine has Keyboard Lock (Chromium): Esc reaches the program; without it Esc leaves full screen', {skip: !built(variants[0], 'palshow') && 'palshow not built'}, async () => {
  for (const lock of engine === 'chromium' ? [true, false] : [false]) {
    const page = await openPage(variants[0], '640x480');
    await page.evaluate((lock) => {
      if (!lock) {
        Object.defineProperty(navigator, 'keyboard', {value: undefined});
        return;
      }
      // The page's calls, recorded on their way to the browser's own.
      window.lockCalls = [];
      for (const name of ['lock', 'unlock']) {
        const real = navigator.keyboard[name].bind(navigator.keyboard);
        navigator.keyboard[name] = (...a) => {
          lockCalls.push(name);
          return real(...a);
        };
      }
    }, lock);
    await run(page, 'palshow');
    await waitFor(page, 1);
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === document.getElementById('monitor'));
    // The page asks for the lock once full screen is on, and says what it got.
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('full screen: '));
    const what = lock ? 'with Keyboard Lock' : 'without Keyboard Lock';
    assert.equal(await page.evaluate(() => quarvel.keyboardLocked()), lock, what);
    assert.match(await page.$eval('#status', (e) => e.textContent), lock ? /Esc goes to the program/ : /keeps Esc/);
    await rawKey(page, 'Escape', 27);
    if (lock) {
      assert.equal(await ended(page, 10000).catch(() => 'not ended'), 0, 'Esc reached palshow');
      assert.ok(await page.evaluate(() => !!document.fullscreenElement), 'still in full screen');
      assert.deepEqual(await page.evaluate(() => lockCalls), ['lock']);
      await page.evaluate(() => document.exitFullscreen());
      await page.waitForFunction(() => lockCalls.length > 1, {timeout: 5000}).catch(() => {});
      assert.deepEqual(await page.evaluate(() => lockCalls), ['lock', 'unlock'], 'unlocked on leaving full screen');
    } else {
      await page.waitForFunction(() => !document.fullscreenElement, {timeout: 10000});
      await new Promise((r) => setTimeout(r, 500));
      assert.deepEqual(await page.evaluate(() => [quarvel.run.state !== 'ended', quarvel.run.waits]), [true, 1],
        'Esc stayed with the browser');
      // Out of full screen the next Esc is the program's.
      await rawKey(page, 'Escape', 27);
      assert.equal(await ended(page, 10000), 0);
    }
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  }
});

// An EXIF block (APP1) that says: turn the image a quarter to the right (6).
function exifOrientation6() {
  const tiff = Buffer.from([0x4d, 0x4d, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0]);
  const data = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  return Buffer.concat([Buffer.from([0xff, 0xe1, (data.length + 2) >> 8, (data.length + 2) & 0xff]), data]);
}

test("the page's frompng makes the host command's picture files from a PNG and a JPEG, and names a broken image", {skip: !existsSync(join(site, 'tools', 'quarvel-tools.wasm')) && 'no tools build'}, async () => {
  const dir = mkdtempSync(join(work, 'frompng-'));
  const page = await openPage(variants[0], '1024x768');
  // The images, from the browser's own encoders: a PNG with see-through
  // parts (its colours premultiplied) and a photo-like JPEG, gradients of
  // many colours, which the quantiser must choose among.
  const [png, jpeg, drawing] = await page.evaluate(async () => {
    const c = new OffscreenCanvas(480, 300);
    const g = c.getContext('2d');
    for (let y = 0; y < 300; y++)
      for (let x = 0; x < 480; x += 4) {
        g.fillStyle = `rgba(${x * 255 / 480 | 0}, ${y * 255 / 300 | 0}, ${(x + y) * 97 % 256}, ${y < 40 ? 0.5 : 1})`;
        g.fillRect(x, y, 4, 1);
      }
    g.fillStyle = '#f0e010';
    g.beginPath();
    g.arc(300, 150, 80, 0, 7);
    g.fill();
    const bytes = async (type) => {
      const b = new Uint8Array(await (await c.convertToBlob({type, quality: 0.85})).arrayBuffer());
      let s = '';
      for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode(...b.subarray(i, i + 0x8000));
      return btoa(s);
    };
    const sky = [await bytes('image/png'), await bytes('image/jpeg')];
    // A drawing: few colours, many of them as frequent as others, where
    // the quantiser's sorts meet ties.
    g.fillStyle = '#fff';
    g.fillRect(0, 0, 480, 300);
    g.fillStyle = '#e02020';
    g.beginPath();
    g.arc(240, 150, 60, 0, 7);
    g.fill();
    g.fillStyle = '#2040e0';
    g.fillRect(20, 20, 110, 70);
    return [...sky, await bytes('image/png')];
  });
  const jpegBytes = Buffer.from(jpeg, 'base64');
  const images = {
    'sky.png': Buffer.from(png, 'base64'),
    'drawing.png': Buffer.from(drawing, 'base64'),
    // upright from its EXIF orientation, as a phone's photo
    'photo.jpg': Buffer.concat([jpegBytes.subarray(0, 2), exifOrientation6(), jpegBytes.subarray(2)]),
    'cut.jpg': jpegBytes.subarray(0, jpegBytes.length >> 1),
    'notes.png': Buffer.from('not an image at all\n'),
  };
  for (const [name, data] of Object.entries(images)) writeFileSync(join(dir, name), data);
  const native = (image, fit, dither) => {
    const r = spawnSync(join(nativeBin, 'quarvel'), ['frompng', image, '-o', 'OUT', '--fit', fit, '--dither', dither],
      {cwd: dir, encoding: 'latin1'});
    return r.status === 0 ? createHash('sha256').update(readFileSync(join(dir, 'OUT'))).digest('hex') :
      {message: r.stderr.trim().replace(/^quarvel: /, '')};
  };
  const inPage = async (image, fit, dither, name, how) => {
    if (how === 'drop') {
      await page.evaluate((n, b64) => {
        const t = new DataTransfer();
        t.items.add(new File([Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0))], n));
        document.getElementById('frompng-form').dispatchEvent(new DragEvent('drop', {dataTransfer: t, bubbles: true, cancelable: true}));
      }, image, images[image].toString('base64'));
    } else {
      await (await page.$('#frompng-image')).uploadFile(join(dir, image));
    }
    await page.waitForFunction((n) => document.getElementById('frompng-chosen').textContent === n, {}, image);
    await page.select('#frompng-fit', fit);
    await page.$eval('#frompng-dither', (e, v) => { e.value = v; }, dither);
    if (name) await page.$eval('#frompng-name', (e, v) => { e.value = v; }, name);
    await page.click('#frompng');
    await page.waitForFunction(() => !document.getElementById('frompng').disabled &&
      document.getElementById('tools-status').textContent !== '', {timeout: 120000});
    const status = await page.$eval('#tools-status', (e) => [e.textContent, e.classList.contains('problem')]);
    if (status[1]) return {message: status[0].replace(/^frompng: /, '')};
    const want = await page.$eval('#frompng-name', (e) => e.value);
    assert.equal(status[0], `C:\\${want} written (palshow c:\\${want} shows it)`);
    return page.evaluate(async (n) => {
      const f = (await quarvel.drive.all()).find((x) => x.name === n);
      return [...new Uint8Array(await crypto.subtle.digest('SHA-256', f.data))].map((b) => b.toString(16).padStart(2, '0')).join('');
    }, want);
  };
  // The picture file is the host command's to the byte; a broken image gets
  // the host command's message.
  const cases = [
    ['sky.png', 'crop', '0.5', 'input'],
    ['sky.png', 'pad', '0', 'drop'],
    ['drawing.png', 'stretch', '1', 'input'],
    ['photo.jpg', 'pad', '1', 'drop'],
    ['photo.jpg', 'stretch', '0', 'input'],
    ['cut.jpg', 'pad', '1', 'input'],
    ['notes.png', 'pad', '1', 'drop'],
  ];
  for (const [image, fit, dither, how] of cases) {
    const want = native(image, fit, dither);
    assert.deepEqual(await inPage(image, fit, dither, undefined, how), want, `${image} --fit ${fit} --dither ${dither}`);
  }
  assert.match(native('cut.jpg', 'pad', '1').message, /^cut\.jpg: not a readable JPEG \(.+\)$/);
  assert.equal(native('notes.png', 'pad', '1').message, 'notes.png: neither a PNG nor a JPEG image');
  // The name offered is the image's own as a DOS name; palshow shows the file.
  assert.equal(await page.$eval('#frompng-name', (e) => e.value), 'NOTES.PIC');
  assert.match((await inPage('sky.png', 'pad', '2', 'SKY.PIC', 'input')).message, /dither is a number from 0 to 1/);
  assert.match((await inPage('sky.png', 'pad', '1', 'sky/x.pic', 'input')).message, /no name for drive C:/);
  assert.equal(await inPage('sky.png', 'pad', '1', 'SKY.PIC', 'input'), native('sky.png', 'pad', '1'));
  const shots = headless('palshow', 'x<esc>', {args: ['c:\\sky.pic'], files: {'SKY.PIC': readFileSync(join(dir, 'OUT'))}}).shots;
  await run(page, 'palshow', 'c:\\sky.pic');
  assert.ok(await playAgainstShots(page, ['x'], shots, "palshow, the page's frompng picture") >= 1);
  await press(page, 'Escape');
  assert.equal(await ended(page), 0);
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});

// A baseline JPEG of four components (CMYK) in 8 x 8 blocks of one colour
// each, blocks[row][column] their stored bytes C, M, Y, K: quantisers of 1,
// so each block is its DC coefficient 8 (v - 128) alone. adobe: with Adobe's
// APP14 marker (transform 0), which says the inks are stored inverted.
function flatCmykJpeg(blocks, adobe) {
  const rows = blocks.length, columns = blocks[0].length;
  const segment = (marker, body) => Buffer.concat([Buffer.from([0xff, marker, (body.length + 2) >> 8, (body.length + 2) & 0xff]), Buffer.from(body)]);
  const bits = [];
  const put = (value, n) => { for (let i = n - 1; i >= 0; i--) bits.push((value >> i) & 1); };
  const previous = [0, 0, 0, 0];
  for (const row of blocks)
    for (const block of row)
      for (let c = 0; c < 4; c++) {
        const dc = 8 * (block[c] - 128), diff = dc - previous[c];
        previous[c] = dc;
        const size = diff === 0 ? 0 : Math.abs(diff).toString(2).length;
        put(size, 4);  // DC table: category s has the 4-bit code s
        if (size) put(diff > 0 ? diff : diff + (1 << size) - 1, size);
        put(0, 1);  // AC table: end of block, the 1-bit code 0
      }
  while (bits.length % 8) bits.push(1);
  const data = [];
  for (let i = 0; i < bits.length; i += 8) {
    const byte = parseInt(bits.slice(i, i + 8).join(''), 2);
    data.push(byte);
    if (byte === 0xff) data.push(0);
  }
  const counts = (n, length) => Array.from({length: 16}, (_, i) => (i === length - 1 ? n : 0));
  return Buffer.concat([
    Buffer.from([0xff, 0xd8]),
    adobe ? segment(0xee, [...Buffer.from('Adobe'), 0, 100, 0, 0, 0, 0, 0]) : Buffer.alloc(0),
    segment(0xdb, [0, ...new Array(64).fill(1)]),
    segment(0xc0, [8, 0, rows * 8, 0, columns * 8, 4, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0, 4, 0x11, 0]),
    segment(0xc4, [0x00, ...counts(12, 4), ...Array.from({length: 12}, (_, i) => i)]),
    segment(0xc4, [0x10, ...counts(1, 1), 0]),
    segment(0xda, [4, 1, 0, 2, 0, 3, 0, 4, 0, 0, 63, 0]),
    Buffer.from(data),
    Buffer.from([0xff, 0xd9]),
  ]);
}

test("the page's frompng makes CMYK JPEGs RGB as the host command does", {skip: !existsSync(join(site, 'tools', 'quarvel-tools.wasm')) && 'no tools build'}, async () => {
  const dir = mkdtempSync(join(work, 'cmyk-'));
  // Stored C M Y K of the four blocks; the first, with Adobe's marker, is
  // 255 (C/255)(K/255) etc.: 204, 102.4, 0, in 6 bits 51, 25.6, 0.
  const blocks = [[[255, 128, 0, 204], [0, 255, 255, 255]], [[255, 255, 255, 255], [64, 192, 255, 128]]];
  writeFileSync(join(dir, 'adobe.jpg'), flatCmykJpeg(blocks, true));
  writeFileSync(join(dir, 'plain.jpg'), flatCmykJpeg(blocks, false));
  const page = await openPage(variants[0], '1024x768');
  for (const image of ['adobe.jpg', 'plain.jpg']) {
    const r = spawnSync(join(nativeBin, 'quarvel'), ['frompng', image, '-o', 'OUT'], {cwd: dir, encoding: 'latin1'});
    assert.equal(r.status, 0, `quarvel frompng ${image}: ${r.stderr}`);
    const out = readFileSync(join(dir, 'OUT'));
    if (image === 'adobe.jpg') {
      // Padded to 768 x 768 from column 128: the first block's middle.
      const k = out[768 + 768 * (128 + 192) + 192];
      const got = [...out.subarray(3 * k, 3 * k + 3)];
      assert.ok(Math.abs(got[0] - 51) <= 2 && Math.abs(got[1] - 26) <= 2 && got[2] <= 2, `adobe.jpg's first block: ${got}`);
    }
    await (await page.$('#frompng-image')).uploadFile(join(dir, image));
    await page.waitForFunction((n) => document.getElementById('frompng-chosen').textContent === n, {}, image);
    await page.click('#frompng');
    await page.waitForFunction(() => !document.getElementById('frompng').disabled &&
      document.getElementById('tools-status').textContent !== '', {timeout: 120000});
    const [status, problem] = await page.$eval('#tools-status', (e) => [e.textContent, e.classList.contains('problem')]);
    assert.equal(problem, false, `${image}: ${status}`);
    const name = await page.$eval('#frompng-name', (e) => e.value);
    const hash = await page.evaluate(async (n) => {
      const f = (await quarvel.drive.all()).find((x) => x.name === n);
      return [...new Uint8Array(await crypto.subtle.digest('SHA-256', f.data))].map((b) => b.toString(16).padStart(2, '0')).join('');
    }, name);
    assert.equal(hash, createHash('sha256').update(out).digest('hex'), `${image}: the page's picture file is the host command's`);
  }
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});

test("the page's render and slides make the host command's files; the sample slide set runs in diashow", {skip: !existsSync(join(site, 'tools', 'quarvel-tools.wasm')) && 'no tools build'}, async () => {
  const dir = mkdtempSync(join(work, 'tools-'));
  const quarvel = (...args) => {
    const r = spawnSync(join(nativeBin, 'quarvel'), args, {cwd: dir, encoding: 'latin1'});
    assert.equal(r.status, 0, `quarvel ${args.join(' ')}: ${r.stderr}`);
  };
  quarvel('render', '--view', '31', '--scheme', '7', '-o', 'V31');
  quarvel('slides', 'V31', '-o', 'mandl00v', '--ops', 'n*5,c,0,i');
  quarvel('render', '--view', '12', '--scheme', '3', '-o', 'V12');
  const page = await openPage(variants[0], '1024x768');
  const file = (name) => page.evaluate(async (n) => {
    const f = (await quarvel.drive.all()).find((x) => x.name === n);
    return f ? btoa(String.fromCharCode(...f.data.subarray(0, 4096))) + ':' + f.data.length + ':' +
      [...new Uint8Array(await crypto.subtle.digest('SHA-256', f.data))].map((b) => b.toString(16).padStart(2, '0')).join('') : null;
  }, name);
  const native = (name) => {
    const b = readFileSync(join(dir, name));
    return b.subarray(0, 4096).toString('base64') + ':' + b.length + ':' + createHash('sha256').update(b).digest('hex');
  };
  await page.click('#sample-slides');
  await page.waitForFunction(() => /written/.test(document.getElementById('tools-status').textContent), {timeout: 120000});
  assert.equal(await file('mandl00v.SCR'), native('mandl00v.SCR'));
  assert.equal(await file('mandl00v.PAL'), native('mandl00v.PAL'));
  await page.$eval('#render-view', (e) => { e.value = '12'; });
  await page.$eval('#render-scheme', (e) => { e.value = '3'; });
  await page.$eval('#render-name', (e) => { e.value = 'V12'; });
  await page.click('#render');
  await page.waitForFunction(() => /V12 written/.test(document.getElementById('tools-status').textContent), {timeout: 120000});
  assert.equal(await file('V12'), native('V12'));
  // A bad name is refused with a message.
  await page.$eval('#render-name', (e) => { e.value = 'a/b'; });
  await page.click('#render');
  await page.waitForFunction(() => document.getElementById('tools-status').classList.contains('problem'));
  assert.match(await page.$eval('#tools-status', (e) => e.textContent), /no name for drive C:/);
  // diashow shows the sample set as the headless run does.
  const shots = headless('diashow', 'xxx', {files: {'mandl00v.SCR': readFileSync(join(dir, 'mandl00v.SCR')),
    'mandl00v.PAL': readFileSync(join(dir, 'mandl00v.PAL'))}}).shots;
  await run(page, 'diashow');
  assert.equal(await playAgainstShots(page, ['x', 'x'], shots, 'diashow, the sample slides'), 2);
  await press(page, 'Escape');
  assert.equal(await ended(page), 0);
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});

// Render on each build of the tools: the file is the host command's, the bar
// reaches 100 %; Cancel (on one thread, where view 5 takes seconds) ends the
// render with no file, and the next render runs on a new worker.
for (const variant of variants) {
  test(`render (${variant}): its progress reaches 100 %, and Cancel ends it leaving no file`, {skip: !existsSync(join(site, 'tools', 'quarvel-tools.wasm')) && 'no tools build'}, async () => {
    const dir = mkdtempSync(join(work, 'render-'));
    const r = spawnSync(join(nativeBin, 'quarvel'), ['render', '--view', '12', '--scheme', '3', '-o', 'V12'], {cwd: dir, encoding: 'latin1'});
    assert.equal(r.status, 0, r.stderr);
    const native = readFileSync(join(dir, 'V12'));
    const page = await openPage(variant, '1024x768');
    const renderAs = async (view, name) => {
      await page.$eval('#render-view', (e, v) => { e.value = v; }, String(view));
      await page.$eval('#render-scheme', (e) => { e.value = '3'; });
      await page.$eval('#render-name', (e, n) => { e.value = n; }, name);
      await page.click('#render');
    };
    const written = async (name) => {
      await page.waitForFunction((n) => document.getElementById('tools-status').textContent === `C:\\${n} written`, {timeout: 120000}, name);
      assert.ok((await driveFile(page, name)).equals(native), `${name} is quarvel render's file`);
      assert.deepEqual(await page.evaluate(() => [document.getElementById('render-progress').value,
        document.getElementById('render-cancel').hidden]), [100, true]);
    };
    await renderAs(12, 'V12');
    await written('V12');
    if (variant === 'single') {
      await renderAs(5, 'V5');
      await page.waitForFunction(() => document.getElementById('render-progress').value > 0 &&
        !document.getElementById('render-cancel').hidden, {timeout: 60000});
      await page.click('#render-cancel');
      await page.waitForFunction(() => document.getElementById('tools-status').textContent === 'render cancelled' &&
        !document.getElementById('render').disabled);
      assert.equal(await page.evaluate(async () => (await quarvel.drive.all()).some((f) => f.name === 'V5')), false);
      await renderAs(12, 'V12B');
      await written('V12B');
    }
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });
}

// --- the keyboard, the status, the settings, the files and links around a run ---

// A file of the page's drive C:, as its bytes.
async function driveFile(page, name) {
  const b64 = await page.evaluate(async (n) => {
    const d = (await quarvel.drive.all()).find((f) => f.name === n).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));
    return btoa(s);
  }, name);
  return Buffer.from(b64, 'base64');
}

const activeId = (page) => page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.tagName));

describe('the page around a run', () => {
  const variant = variants.includes('threads') ? 'threads' : variants[0];

  // WebKitGTK's WebDriver sends Tab with Shift held as a key of no name
  // ('Unidentified'), which moves no focus: there Shift+Tab is left out.
  const shiftTab = !engine.startsWith('webkit');
  test(`Tab leaves the idle monitor${shiftTab ? ', Shift+Tab too' : ' (Shift+Tab not in WebKit: its WebDriver sends it as a key of no name)'}; in a run Tab is the program's, Ctrl+Alt+Tab leaves, and a button hands the keyboard back`, {skip: !built(variant, 'unkraut') && 'unkraut not built'}, async () => {
    const page = await openPage(variant, '640x480');
    for (const tab of shiftTab ? ['Tab', ['Shift', 'Tab']] : ['Tab']) {
      await page.focus('#monitor');
      await press(page, tab);
      assert.notEqual(await activeId(page), 'monitor', `${tab} with no program running`);
    }
    await run(page, 'unkraut');
    await waitFor(page, 1);
    await press(page, 'Tab');  // any key starts the weed
    await waitFor(page, 2);
    assert.equal(await activeId(page), 'monitor', 'Tab went to the program');
    await page.keyboard.down('Control');
    await page.keyboard.down('Alt');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Alt');
    await page.keyboard.up('Control');
    assert.equal(await activeId(page), 'stop', 'Ctrl+Alt+Tab moves on to Stop');
    assert.equal(await page.evaluate(() => quarvel.run.waits), 2, 'Ctrl+Alt+Tab is no key of the program');
    assert.match(await page.$eval('#status', (e) => e.textContent), /: waiting for a key$/, 'Ctrl and Alt alone end no wait');
    // Screenshot, then Space: one more step of the weed, not a second screenshot.
    await page.click('#shot');
    assert.equal(await activeId(page), 'monitor', 'the Screenshot button hands the keyboard back');
    await press(page, ' ');
    await waitFor(page, 3);
    await page.click('#stop');
    assert.equal(await ended(page), 255);
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });

  test('the status tells waiting and paused; an on-screen Pause; mute and volume; the settings kept across reloads, read as anyone\'s', {skip: !built(variant, 'ringe') && 'ringe not built'}, async () => {
    const page = await openPage(variant, '640x480', {keepSettings: true});
    await page.evaluate(() => localStorage.removeItem('quarvel-settings'));
    const statusText = () => page.$eval('#status', (e) => e.textContent);
    await run(page, 'ringe');
    await waitFor(page, 1);
    assert.match(await statusText(), /: waiting for a key$/);
    // Frames that come while it waits (a new scaling) leave it waiting.
    const frames = await page.evaluate(() => quarvel.frames());
    await page.select('#scale', 'smooth');
    await page.waitForFunction((n) => quarvel.frames() > n, {}, frames);
    assert.match(await statusText(), /: waiting for a key$/, 'a frame while ringe waits');
    assert.equal(await page.evaluate(() => quarvel.run.state), 'waiting', 'a frame while ringe waits');
    for (const how of ['keyboard', 'on-screen']) {
      if (how === 'keyboard') {
        await press(page, 'Pause');
      } else {
        await page.click('#show-keys');
        await page.click('#pause-key');
        assert.equal(await activeId(page), 'monitor', 'the on-screen Pause leaves the keyboard on the monitor');
      }
      assert.match(await statusText(), /: paused/, how);
      await press(page, 'x');  // the pause takes it: ringe waits on
      assert.match(await statusText(), /: waiting for a key$/, `${how}: after the pause`);
      assert.notEqual(await page.evaluate(() => quarvel.run.state), 'ended');
    }
    await press(page, 'y');
    assert.equal(await ended(page), 0);
    // The speaker's loudness: 0.08 at full volume, a quarter of it at 25, none muted.
    const gain = async () => {
      await page.evaluate(() => {
        quarvel.speaker.start();
        quarvel.speaker.tone(440);
      });
      await new Promise((r) => setTimeout(r, 100));
      return page.evaluate(() => quarvel.speaker.gain.gain.value);
    };
    await page.$eval('#volume', (e) => {
      e.value = '100';
      e.dispatchEvent(new Event('input'));
    });
    assert.ok(Math.abs(await gain() - 0.08) < 1e-6);
    await page.$eval('#volume', (e) => {
      e.value = '25';
      e.dispatchEvent(new Event('input'));
    });
    assert.ok(Math.abs(await gain() - 0.02) < 1e-6);
    await page.click('#mute');
    assert.equal(await gain(), 0);
    await page.evaluate(() => quarvel.speaker.tone(0));
    // Kept across a reload, pace and scaling too.
    await page.select('#speed', '486');
    await page.select('#scale', 'crt');
    await page.reload();
    await page.waitForFunction(() => window.quarvel && quarvel.ready());
    const settings = () => page.evaluate(() => ['speed', 'scale', 'volume', 'upload-ms'].map((id) => document.getElementById(id).value)
      .concat(document.getElementById('mute').getAttribute('aria-pressed')));
    assert.deepEqual(await settings(), ['486', 'crt', '25', '2', 'true']);
    // What storage holds is anyone's: values the page has not are left at their defaults.
    for (const stored of ['{"speed":"<img src=x>","scale":"__proto__","volume":1e9,"uploadMs":"99999","muted":"yes"}', 'not json', '[1]', 'null']) {
      await page.evaluate((v) => localStorage.setItem('quarvel-settings', v), stored);
      await page.reload();
      await page.waitForFunction(() => window.quarvel && quarvel.ready());
      assert.deepEqual(await settings(), ['max', 'sharp', '50', '2', 'false'], stored);
    }
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });

  test('a file dropped anywhere goes where it fits; after frompng, Show in palshow shows the picture', {skip: (!existsSync(join(site, 'tools', 'quarvel-tools.wasm')) || !built(variant, 'palshow')) && 'no tools or palshow build'}, async () => {
    const page = await openPage(variant, '1024x768');
    // A PNG made in the page and a picture file, dropped on the glossary together.
    await page.evaluate(async () => {
      const c = document.createElement('canvas');
      c.width = 64;
      c.height = 48;
      const g = c.getContext('2d');
      g.fillStyle = '#c33';
      g.fillRect(0, 0, 64, 48);
      g.fillStyle = '#36c';
      g.fillRect(16, 12, 32, 24);
      const png = await new Promise((r) => c.toBlob(r, 'image/png'));
      const dt = new DataTransfer();
      dt.items.add(new File([png], 'photo.png', {type: 'image/png'}));
      dt.items.add(new File([new Uint8Array([1, 2, 3])], 'PIC.X'));
      document.querySelector('#glossary td').dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true}));
    });
    await page.waitForFunction(() => quarvel.drive.all().then((fs) => fs.some((f) => f.name === 'PIC.X')), {timeout: 10000});
    assert.equal(await page.$eval('#frompng-chosen', (e) => e.textContent), 'photo.png');
    assert.equal(await page.evaluate(() => quarvel.drive.all().then((fs) => fs.map((f) => f.name).join())), 'PIC.X',
      'the image went to frompng, not to the drive');
    assert.equal(await page.$eval('#show-palshow', (e) => e.hidden), true, 'no Show in palshow before a conversion');
    await page.click('#frompng');
    await page.waitForFunction(() => /written/.test(document.getElementById('tools-status').textContent), {timeout: 120000});
    assert.equal(await page.$eval('#show-palshow', (e) => e.hidden), false);
    await page.click('#show-palshow');
    assert.equal(await page.$eval('#args-palshow', (e) => e.value), 'c:\\PHOTO.PIC');
    await waitFor(page, 1);
    await page.focus('#monitor');
    await press(page, 'Enter');
    await waitFor(page, 2);
    // The same picture as headless palshow shows of the page's file.
    const pic = await driveFile(page, 'PHOTO.PIC');
    const native = headless('palshow', '<ret>', {args: ['c:\\PHOTO.PIC'], files: {'PHOTO.PIC': pic}});
    await sameAsShot(page, join(native.shots, '0002.png'), 'palshow of the converted picture');
    await press(page, 'Escape');
    assert.equal(await ended(page), 0);
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });

  test("a link makes the files it names first, carries pace and scaling, and Copy link after the end leaves out the key that ended it", {skip: (!existsSync(join(site, 'tools', 'quarvel-tools.wasm')) || !built(variant, 'diashow') || !built(variant, 'palshow')) && 'no tools, diashow or palshow build'}, async () => {
    const dir = mkdtempSync(join(work, 'link-files-'));
    const quarvelCmd = (...args) => {
      const r = spawnSync(join(nativeBin, 'quarvel'), args, {cwd: dir, encoding: 'latin1'});
      assert.equal(r.status, 0, `quarvel ${args.join(' ')}: ${r.stderr}`);
    };
    quarvelCmd('render', '--view', '31', '--scheme', '7', '-o', 'V31');
    quarvelCmd('slides', 'V31', '-o', 'mandl00v', '--ops', 'n*5,c,0,i');
    quarvelCmd('render', '--view', '12', '--scheme', '3', '-o', 'X');
    const page = await openPage(variant, '1024x768', {keepSettings: true});
    const base = `${server.url}?variant=${variant}&monitor=1024x768`;
    // Each link opened as a new visit of the page (not a change of the fragment).
    const open = async (hash) => {
      await page.goto('about:blank');
      await page.goto(base + hash);
      await page.waitForFunction(() => window.quarvel && quarvel.ready());
    };
    const copy = async () => {
      await page.$eval('#link', (e) => { e.value = ''; });
      await page.click('#copy-link');
      await page.waitForFunction(() => document.getElementById('link').value);
      return new URLSearchParams(new URL(await page.$eval('#link', (e) => e.value)).hash.slice(1));
    };
    // diashow's sample slides, made on an empty drive: the headless run's screens.
    const slides = headless('diashow', 'xx', {files: {'mandl00v.SCR': readFileSync(join(dir, 'mandl00v.SCR')),
      'mandl00v.PAL': readFileSync(join(dir, 'mandl00v.PAL'))}}).shots;
    await open('#program=diashow&files=sample&keys=x');
    await waitFor(page, 2);
    await sameAsShot(page, join(slides, '0002.png'), 'diashow of the link\'s sample slides');
    await page.focus('#monitor');
    await press(page, 'Escape');
    assert.equal(await ended(page), 0);
    let h = await copy();
    assert.deepEqual([h.get('program'), h.get('files'), h.get('keys'), h.get('render'), h.get('speed'), h.get('scale')],
      ['diashow', 'sample', 'x', null, null, null], 'the copied link: its files, its keys but the Esc that ended it');
    // A render for palshow, at a 486's pace in CRT scaling; the link sets them for its run only.
    await page.evaluate(() => quarvel.drive.replace([]));
    const picture = headless('palshow', '<ret>', {files: {X: readFileSync(join(dir, 'X'))}}).shots;
    await open('#program=palshow&render=12,3&speed=486&scale=crt&keys=%3Cret%3E');
    await waitFor(page, 2);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('speed').value, document.getElementById('scale').value]),
      ['486', 'crt']);
    assert.ok((await driveFile(page, 'X')).equals(readFileSync(join(dir, 'X'))), 'the link\'s X is quarvel render\'s');
    h = await copy();
    assert.deepEqual([h.get('render'), h.get('speed'), h.get('scale'), h.get('files')], ['12,3,X', '486', 'crt', null]);
    await page.select('#scale', 'sharp');
    await page.focus('#monitor');
    await press(page, 'Escape');
    assert.equal(await ended(page), 0);
    await open('');
    assert.equal(await page.$eval('#speed', (e) => e.value), 'max', 'a link\'s pace is not kept as the page\'s');
    // A drive with its own X keeps it: the link's render is left out with a line.
    const own = new Uint8Array(1000).fill(7);
    await page.evaluate((d) => quarvel.drive.replace([{name: 'x', data: new Uint8Array(d)}]), [...own]);
    await open('#program=palshow&args=c%3A%5Cx&render=12,3');
    await waitFor(page, 1).catch(() => {});
    await page.waitForFunction(() => quarvel.run.out.some((l) => /render=12,3,X not made: drive C: has its own C:\\x, kept/.test(l)),
      {timeout: 30000});
    assert.deepEqual(await page.evaluate(async () => (await quarvel.drive.all()).map((f) => [f.name, f.data.length])), [['x', 1000]]);
    await page.click('#stop');
    await ended(page);
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });
});

// The build's compressed copies, sent only to a request that takes them; the
// page's description and PNG icons for home screens.
test('the server sends brotli or gzip where the request takes it, with Vary; the page has a description and PNG icons', async () => {
  const plain = readFileSync(join(site, 'page.js'));
  const cases = [
    // Accept-Encoding, the encoding sent (null: none)
    [undefined, null],
    ['gzip, deflate, br', 'br'],
    ['gzip', 'gzip'],
    ['br;q=0, gzip', 'gzip'],
    ['BR;q=0.5', 'br'],
    ['*', 'br'],
    ['identity', null],
    ['gzip;q=0, br;q=0', null],
    ['deflate', null],
  ];
  for (const [accept, encoding] of cases) {
    const r = await rawGet(server.url, '/page.js', '127.0.0.1', accept === undefined ? {} : {'Accept-Encoding': accept});
    assert.equal(r.status, 200, String(accept));
    assert.equal(r.headers['content-encoding'], encoding ?? undefined, `Accept-Encoding: ${accept}`);
    assert.match(r.headers.vary || '', /Accept-Encoding/, `Accept-Encoding: ${accept}: Vary`);
    assert.equal(Number(r.headers['content-length']), r.bytes.length);
    const body = encoding === 'br' ? brotliDecompressSync(r.bytes) : encoding === 'gzip' ? gunzipSync(r.bytes) : r.bytes;
    assert.ok(body.equals(plain), `Accept-Encoding: ${accept}: the file itself`);
  }
  // A module too, and never a compressed copy by its own name, nor an image compressed.
  const wasm = await rawGet(server.url, `/${variants[0]}/ringe.wasm`, '127.0.0.1', {'Accept-Encoding': 'br'});
  assert.equal(wasm.headers['content-encoding'], 'br');
  assert.ok(brotliDecompressSync(wasm.bytes).equals(readFileSync(join(site, variants[0], 'ringe.wasm'))));
  assert.equal((await rawGet(server.url, '/page.js.br', '127.0.0.1')).status, 404);
  assert.equal((await rawGet(server.url, '/page.js.gz', '127.0.0.1')).status, 404);
  const icon = await rawGet(server.url, '/icon-192.png', '127.0.0.1', {'Accept-Encoding': 'gzip, br'});
  assert.equal(icon.headers['content-encoding'], undefined);
  // The description, and the icons the manifest and the page name: PNGs of their sizes.
  const html = readFileSync(join(site, 'index.html'), 'utf8');
  assert.match(html, /<meta name="description" content="[^"]{50,}">/);
  const manifest = JSON.parse(readFileSync(join(site, 'manifest.webmanifest'), 'utf8'));
  const pngs = manifest.icons.filter((i) => i.type === 'image/png').map((i) => [i.src, i.sizes]);
  assert.deepEqual(pngs.map(([, size]) => size).sort(), ['192x192', '512x512']);
  const touch = /<link rel="apple-touch-icon" href="([^"]+)">/.exec(html);
  assert.ok(touch, 'an apple-touch-icon');
  for (const [src, size] of [...pngs, [touch[1], '180x180']]) {
    const png = readPng(join(site, src));
    assert.equal(`${png.width}x${png.height}`, size, src);
  }
});
