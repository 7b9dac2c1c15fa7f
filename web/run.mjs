// A run: a program started in its runner with drive C:, the settings and its
// command line; what the runner says (frames, tones, key waits, drive C:'s
// changes, its end) shown and kept; its stop.
import {isProgram, scriptProblem} from './link.mjs';
import {drive} from './drive.mjs';
import {dosNameProblem} from './dos-name.mjs';
import {showDrive, showDriveSoon, storageProblem} from './drive-list.mjs';
import {canvas, clearScreen, draw, fitCanvas, saveShot} from './monitor.mjs';
import {prepareRunner, takeRunner, watchPool} from './runners.mjs';
import {showKeys} from './touch-keys.mjs';
import {settingsEnv} from './settings.mjs';
import {speaker} from './speaker.mjs';
import {console_, query, queryNotes, run, shotWaiters, status} from './state.mjs';
import {choice, pageVariant, variantText} from './variant.mjs';
import {Msg} from './messages.mjs';

// The run's environment: the page's settings and the key script to type first.
function environment() {
  const env = settingsEnv();
  const keys = run.script || query.keys;
  if (keys) env.PC_KEYS = keys;
  return env;
}

// Saves what the run changed on drive C:, after the saves before; the first
// failure is told once and stays in the run's status. The chunks of a long
// run are merged into their files now and then, so that reading the drive
// stays quick.
const kSettleChunks = 1000;
function save(changes) {
  run.chunks = (run.chunks || 0) + (changes.append ? changes.append.length : 0);
  const settle = run.chunks >= kSettleChunks;
  if (settle) run.chunks = 0;
  const saved = run.saves.then(() => drive.apply(changes)).then(() => settle && drive.settle()).catch((e) => {
    if (run.storageError) return;
    run.storageError = storageProblem(e);
    console_('err', run.storageError);
    status();
  });
  run.saves = saved;
  return saved;
}

// Starts a program with its command line (words) and the key script it is to
// type first (a link's), if any.
export async function start(program, args, script) {
  if (run.worker || run.saving || run.starting) return;
  // Only the page's own programs (their scripts' URLs are made of the name),
  // and a key script that the machine takes.
  if (!isProgram(program)) {
    status(`the page has no program ${JSON.stringify(String(program))}`);
    return;
  }
  const problem = scriptProblem(script || query.keys);
  if (problem) {
    status(`${program} not started: its key script ${problem}`);
    return;
  }
  // The new run's state at once: nothing of the last run's may be taken for it.
  Object.assign(run, {program, args: args || [], script: script || '', keys: script || '', state: 'running', code: null,
    waits: 0, title: program, out: [], paused: false, read: new Set(), speed: document.getElementById('speed').value, firstTone: 0, firstFrame: 0, starting: true, saves: Promise.resolve(), chunks: 0, storageError: '',
    started: performance.now()});
  clearScreen();
  document.getElementById('log').textContent = '';
  queryNotes();
  let files;
  try {
    await choice;
    files = await drive.settle();  // what a run cut short left in chunks, merged
  } catch (e) {
    run.state = 'ended';
    run.code = null;
    run.starting = false;
    run.storageError = `drive C: could not be read (${e && e.name}: ${e && e.message})`;
    status();
    return;
  }
  run.starting = false;
  // Records that are no DOS name stay out of the run (and out of its folder).
  files = files.filter((f) => {
    const problem = dosNameProblem(f.name);
    if (problem) console_('err', `C:\\${f.name} left out of the run: ${problem}`);
    return !problem;
  });
  const variant = pageVariant();
  document.getElementById('variant').textContent = variantText(variant);
  const worker = takeRunner(program, variant);
  run.worker = worker;
  worker.onmessage = (e) => onMessage(worker, e.data);
  worker.onerror = (e) => {
    if (run.worker !== worker) return;
    e.preventDefault();
    if (run.state !== 'ended') console_('err', 'the program failed: ' + (e.message || 'worker error'));
    endHard(worker, 'the program failed');
  };
  worker.postMessage({
    type: Msg.start, program, variant, args, env: environment(),
    files: files.map((f) => ({name: f.name, data: f.data})),
  });
  watchPool(worker, variant, (why) => {
    if (run.worker !== worker) return;
    run.worker = null;
    start(program, args, script);
    console_('err', `${why}; the run started again on one thread`);
  });
  showKeys(program);
  fitCanvas();
  canvas.focus({preventScroll: true});
  status();  // the page's layout for a run first, then the monitor into view
  document.getElementById('screen').scrollIntoView({block: 'start'});
}

// A run that cannot end itself: what it wrote up to a moment before is kept.
function endHard(worker, why) {
  worker.terminate();
  worker.ended = true;
  run.worker = null;
  run.code = 255;
  run.state = 'ended';
  speaker.tone(0);
  status(why);
  prepareRunner(run.program);
}

async function onMessage(worker, m) {
  if (run.worker !== worker) return;
  switch (m.type) {
    case Msg.frame:
      if (!run.firstFrame) run.firstFrame = (performance.now() - run.started) / 1000;
      draw(m);
      break;
    case Msg.shot:
      if (shotWaiters.length) shotWaiters.shift()(m);
      else saveShot(m);
      break;
    case Msg.tone:
      if (m.hz && !run.firstTone) run.firstTone = (performance.now() - run.started) / 1000;
      speaker.tone(m.hz);
      break;
    case Msg.title:
      run.title = m.title;
      document.title = `${m.title} — Quarvel '94`;
      status();
      break;
    case Msg.keys:
      run.keys = m.keys;
      break;
    case Msg.read:
      run.read.add(m.name);
      break;
    case Msg.wait:
      run.keys = m.keys;
      run.waits = m.count;
      run.state = 'waiting';
      status();
      break;
    case Msg.out: console_(m.stream, m.text); break;
    case Msg.files:
      await save(m);
      showDriveSoon();
      break;
    case Msg.exit:
      run.seconds = (performance.now() - run.started) / 1000;
      speaker.tone(0);
      worker.terminate();
      worker.ended = true;
      run.worker = null;
      run.code = m.code;
      if (typeof m.keys === 'string') run.keys = m.keys;
      run.paused = false;
      run.saving = true;  // no run starts before the drive is saved
      try {
        await save(m);
        await drive.settle().catch(() => {});  // the next run settles what is left
      } finally {
        run.saving = false;
      }
      await showDrive().catch(() => {});
      run.state = 'ended';
      document.title = "Quarvel '94";
      status();
      prepareRunner(run.program);
      break;
  }
}

export function stop() {
  const worker = run.worker;
  if (!worker) return;
  worker.postMessage({type: Msg.stop});
  // A program that does not come back to its keyboard is ended the hard way.
  setTimeout(() => {
    if (run.worker === worker) endHard(worker, 'stopped; drive C: holds what it had written');
  }, 3000);
}

// A page put away (another tab, a closed tab, a phone's home screen) may not
// come back: the run's files as they stand are saved now.
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') run.worker?.postMessage({type: Msg.sync});
});
addEventListener('pagehide', () => run.worker?.postMessage({type: Msg.sync}));
