// StrykerJS over the page's scripts and modules (web/*.js, web/*.mjs), for tools/mutate.sh: each
// mutant is run by the command runner (stryker-run.mjs), which lays out the
// page from Stryker's sandbox beside the WebAssembly builds of build-web/ and
// runs the browser tests against it. Run from the repository's root.
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

export default {
  testRunner: 'command',
  commandRunner: {command: `node ${JSON.stringify(join(here, 'stryker-run.mjs'))}`},
  mutate: ['web/*.js', 'web/*.mjs', '!web/page-tables.mjs'],
  // The sandbox holds the page's sources only; the tests, the builds and
  // node_modules are taken from the repository itself.
  ignorePatterns: ['/*', '!/web'],
  symlinkNodeModules: false,
  tempDirName: 'build-mutate-web',
  coverageAnalysis: 'off',  // the command runner cannot tell which tests reach a mutant
  concurrency: Number(process.env.QUARVEL_MUTATE_JOBS || 2),
  timeoutMS: 120000,
  reporters: ['clear-text', 'progress'],
  clearTextReporter: {allowColor: false, logTests: false},
};
