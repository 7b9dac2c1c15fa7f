// The page's run, as every part of the page sees it, and the status line and
// log that tell it.
import {readQuery} from './link.mjs';

// The query, checked: what it holds that the page cannot take is left out,
// each with a line in the log (written again at the top of each run's).
export const query = readQuery(location.search);

// The current (or last) run: its runner, program, state and what it said.
export const run = {
  worker: null, program: '', state: 'idle', code: null, waits: 0, shots: 0, title: '',
  out: [], saves: Promise.resolve(), storageError: '', args: [], keys: '', script: '',
};

export function status(extra) {
  const s = document.getElementById('status');
  let text;
  if (run.worker && run.paused) text = `${run.title || run.program}: paused (any key goes on)`;
  else if (run.state === 'running') text = `${run.title || run.program}: running`;
  else if (run.state === 'waiting') text = `${run.title || run.program}: waiting for a key`;
  else if (run.state === 'ended') text = `${run.program} ended with exit code ${run.code}`;
  else text = 'Choose a program and press Run.';
  const notes = [run.storageError, extra].filter((x) => x);
  s.textContent = notes.length ? `${text} — ${notes.join('; ')}` : text;
  s.classList.toggle('problem', !!run.storageError);
  document.getElementById('stop').disabled = !run.worker;
  document.getElementById('copy-link').disabled = !run.program;
  document.getElementById('shot').disabled = !run.worker;
  for (const b of document.querySelectorAll('button.run')) b.disabled = !!run.worker;
  document.querySelector('main').classList.toggle('running', !!run.worker);
}

export function console_(stream, text) {
  run.out.push(text);
  const log = document.getElementById('log');
  log.textContent += (stream === 'err' ? '! ' : '') + text + '\n';
  log.scrollTop = log.scrollHeight;
}

// What the query held that the page left out, in the log.
export function queryNotes() {
  const log = document.getElementById('log');
  for (const note of query.notes) log.textContent += '! ' + note + '\n';
}

// Those who asked for the screen (quarvel.shot), first first: the runner's
// next shot goes to them before it is saved as a PNG.
export const shotWaiters = [];
