// fraktal from the click on Run to its first tone in the page (headless, in
// the engine QUARVEL_ENGINE names: browser.mjs), with WebAssembly threads
// (where the engine has them) and on one thread: the best of a few
// runs each. A quick start is the page as a user meets it: the runner made
// ready ahead (at the page's load, and again after each run) has loaded
// before the click (?warm=1: on a device of few cores too). A cold start (?warm=0) loads the program after the click,
// as the page did before the quick start; its first run also compiles the
// program. Usage: node tests/web/bench.mjs [runs]   (tools/bench-web.sh)
import {join} from 'node:path';

import {engine, launch, repo, serve} from './browser.mjs';

const runs = Number(process.argv[2] || 3);
const site = process.env.QUARVEL_WEB_DIR || join(repo, 'build-web');
const server = await serve(site);
const browser = await launch();
const list = (times) => times.map((t) => t.toFixed(3)).join(' ');
try {
  for (const variant of ['threads', 'single']) {
    if (variant === 'threads' && engine === 'webkit') {
      console.log(`${engine}, threads: none (no SharedArrayBuffer)`);
      continue;
    }
    for (const quick of [true, false]) {
      const page = await browser.newPage();
      await page.setViewport({width: 1280, height: 1024, deviceScaleFactor: 1});
      await page.goto(`${server.url}?variant=${variant}&monitor=1024x768${quick ? '&warm=1' : '&warm=0'}`);
      await page.waitForFunction(() => window.quarvel && quarvel.ready());
      const times = [], frames = [];
      for (let i = 0; i < runs; i++) {
        await page.evaluate(() => quarvel.drive.replace([]));
        if (quick) await page.waitForFunction(() => quarvel.warm()?.loaded, {timeout: 60000, polling: 10});
        await page.click('button.run[data-program=fraktal]');
        await page.waitForFunction(() => quarvel.run.firstTone > 0, {timeout: 600000, polling: 10});
        const [tone, frame] = await page.evaluate(() => [quarvel.run.firstTone, quarvel.run.firstFrame]);
        times.push(tone);
        frames.push(frame);
        await page.evaluate(() => quarvel.stop());
        await page.waitForFunction(() => quarvel.run.state === 'ended', {timeout: 60000});
      }
      const cores = await page.evaluate(() => navigator.hardwareConcurrency);
      const what = `${engine}, ${variant === 'threads' ? `threads (${cores} cores)` : 'one thread'}, ${quick ? 'quick' : 'cold'} start:`;
      console.log(`${what.padEnd(44)} ${Math.min(...times).toFixed(3)} s to the first tone ` +
        `(runs: ${list(times)}; first frame at ${list(frames)})`);
      await page.close();
    }
  }
} finally {
  await browser.close();
  await server.close();
}
