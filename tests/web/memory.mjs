// The page's memory in headless chromium (threads build): after its load,
// after a fraktal run and while hidden, as a machine of its own cores and
// memory and as a phone (the page's navigator telling 2 GiB): the
// proportional set size of the browser's processes (/proc, Linux), after a
// collection of the page's garbage. (performance.
// measureUserAgentSpecificMemory() is no help here: it counts the shared
// memory of the threads build again for every worker, 2 GiB for 16, and
// in headless chromium it often gives no answer.)
// Usage: node tests/web/memory.mjs   (QUARVEL_WEB_DIR: the page, default build-web)
import {readdirSync, readFileSync} from 'node:fs';
import {join} from 'node:path';

import {launch, repo, serve} from './browser.mjs';

const site = process.env.QUARVEL_WEB_DIR || join(repo, 'build-web');
const mib = (bytes) => (bytes / 1048576).toFixed(0) + ' MiB';

// The browser's process and all below it: their proportional set sizes, summed.
function pss(root) {
  const parent = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      parent.set(+d, +stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch {}
  }
  const tree = new Set([root]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, ppid] of parent) {
      if (tree.has(ppid) && !tree.has(pid)) {
        tree.add(pid);
        grown = true;
      }
    }
  }
  let kb = 0, renderers = 0;
  for (const pid of tree) {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (!m) continue;
      kb += +m[1];
      if (readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) renderers += +m[1];
    } catch {}
  }
  return `${mib(kb * 1024)} (the pages' renderers ${mib(renderers * 1024)})`;
}

const settle = () => new Promise((r) => setTimeout(r, 2000));
const server = await serve(site);
try {
  for (const device of [null, {memory: 2}]) {
    const browser = await launch();
    try {
      // The tab brought to the front to hide the page, there from the start
      // so that every figure holds it.
      const other = (await browser.pages())[0] || await browser.newPage();
      const page = await browser.newPage();
      await page.bringToFront();
      const cdp = await page.createCDPSession();
      if (device) {
        await page.evaluateOnNewDocument((d) =>
          Object.defineProperty(Navigator.prototype, 'deviceMemory', {get: () => d.memory, configurable: true}), device);
      }
      await page.setViewport({width: 1280, height: 1024, deviceScaleFactor: 1});
      const figures = [];
      const measure = async (what) => {
        await settle();
        // The page's garbage collected (a runner let go of holds its memory until then).
        await cdp.send('HeapProfiler.collectGarbage').catch(() => {});
        await settle();
        figures.push(`${what}: ${pss(browser.process().pid)}`);
      };
      await page.goto(`${server.url}?variant=threads&monitor=1024x768`);
      await page.waitForFunction(() => window.quarvel && quarvel.ready());
      await page.evaluate(() => quarvel.drive.replace([]));
      if (await page.evaluate(() => quarvel.warm())) await page.waitForFunction(() => quarvel.warm().loaded, {timeout: 60000});
      await measure('after the load');
      await page.evaluate(() => quarvel.start('fraktal', []));
      await page.waitForFunction(() => quarvel.run.waits >= 1, {timeout: 600000});
      await page.evaluate(() => quarvel.stop());
      await page.waitForFunction(() => quarvel.run.state === 'ended', {timeout: 60000});
      await page.waitForFunction(() => quarvel.warm()?.loaded, {timeout: 60000});
      await measure('after a fraktal run');
      await other.bringToFront();
      await page.waitForFunction(() => document.visibilityState === 'hidden', {timeout: 5000});
      // The runner loaded ahead is let go a few seconds after.
      await page.waitForFunction(() => quarvel.warm() === null, {timeout: 30000, polling: 250});
      await measure('hidden');
      const [lean, cores] = await page.evaluate(() => [quarvel.lean?.(), navigator.hardwareConcurrency]);
      console.log(`${device ? `as a phone (${device.memory} GiB)` : 'as this machine'}, ${cores} cores, the browser's processes` +
        `${lean ? ', lean' : ''}:\n  ${figures.join('\n  ')}`);
    } finally {
      await browser.close();
    }
  }
} finally {
  await server.close();
}
