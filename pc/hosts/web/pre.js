// Before the program starts: its settings and drive C:, from what the runner
// was given (Module.quarvel, runner.js).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (typeof ENVIRONMENT_IS_PTHREAD !== 'undefined' && ENVIRONMENT_IS_PTHREAD) return;
  Module.quarvel.prepare(FS, ENV);
});
