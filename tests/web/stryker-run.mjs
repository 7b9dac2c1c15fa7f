// One of Stryker's runs (stryker.config.mjs), in its sandbox: lays out the
// page from the sandbox's web/ beside the WebAssembly builds of build-web/,
// tells each script which mutant is active, and runs the browser tests
// against it (QUARVEL_WEB_TESTS, a pattern of test names: only those).
// Exits with the tests' code, which is all Stryker reads.
import {spawnSync} from 'node:child_process';
import {existsSync, linkSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

import {repo} from './browser.mjs';

const built = join(repo, 'build-web');
const page = mkdtempSync(join(process.cwd(), 'page-'));
const scripts = join(page, '.web');
mkdirSync(scripts);
// Hard links (the server gives no file through a symbolic link out of its folder).
const linkTree = (from, to) => {
  mkdirSync(to);
  for (const e of readdirSync(from, {withFileTypes: true}))
    if (e.isDirectory()) linkTree(join(from, e.name), join(to, e.name));
    else linkSync(join(from, e.name), join(to, e.name));
};
for (const d of ['threads', 'single', 'tools', 'samples'])
  if (existsSync(join(built, d))) linkTree(join(built, d), join(page, d));
// The instrumented scripts pick their mutant from globalThis.__stryker__; in
// the page and its workers nothing else tells them, so each script says it first.
const active = process.env.__STRYKER_ACTIVE_MUTANT__;
for (const f of readdirSync('web')) {
  let text = readFileSync(join('web', f));
  if (active !== undefined && /\.m?js$/.test(f))
    text = `globalThis.__stryker__ = {activeMutant: ${JSON.stringify(active)}};\n` + text;
  writeFileSync(join(scripts, f), text);
}
let code = 1;
try {
  const lay = spawnSync(process.execPath, [join(repo, 'tools/web-page.mjs'), scripts, page], {stdio: 'inherit'});
  if (lay.status !== 0) process.exit(2);
  rmSync(scripts, {recursive: true});
  const pattern = process.env.QUARVEL_WEB_TESTS ? [`--test-name-pattern=${process.env.QUARVEL_WEB_TESTS}`] : [];
  const r = spawnSync(process.execPath, ['--test', '--test-concurrency=1', ...pattern, join(repo, 'tests/web/web_test.mjs')], {
    stdio: ['ignore', 'inherit', 'inherit'],
    env: {...process.env, QUARVEL_WEB_DIR: page, QUARVEL_NATIVE_BIN: process.env.QUARVEL_NATIVE_BIN || join(repo, 'build/bin')},
  });
  code = r.status ?? 1;
} finally {
  rmSync(page, {recursive: true, force: true});
}
process.exit(code);
