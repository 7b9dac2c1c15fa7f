// Before the program starts: its settings and drive C:, from what the runner
// was given (Module.quarvel, runner.js). The runner may load the program
// ahead of its start (a quick start): the run waits for the start here.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (typeof ENVIRONMENT_IS_PTHREAD !== 'undefined' && ENVIRONMENT_IS_PTHREAD) return;
  addRunDependency('quarvel-start');
  Module.quarvel.whenStarted(function () {
    Module.quarvel.prepare(FS, ENV);
    removeRunDependency('quarvel-start');
  });
});
