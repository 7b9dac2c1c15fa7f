// The page: runs one program at a time in a Web Worker (runner.js), shows its
// screen on the monitor canvas, types the page's keys into it, plays its
// speaker, and keeps drive C: in the browser (IndexedDB). Each concern is a
// module of its own; this one starts them and gives scripts driving the page
// (the browser tests) their one hook, quarvel.
import {drive} from './drive.mjs';
import {showDrive, upload} from './drive-list.mjs';
import './drops.mjs';
import {keyboardIsLocked} from './fullscreen.mjs';
import './keys.mjs';
import {canvas, fitCanvas, frameCount} from './monitor.mjs';
import {isReady, keepOffline} from './offline.mjs';
import {words} from './page-links.mjs';
import {start, stop} from './run.mjs';
import {leanDevice, warm} from './runners.mjs';
import {readSettings, soundSettings} from './settings.mjs';
import {speaker} from './speaker.mjs';
import {queryNotes, run, shotWaiters, status} from './state.mjs';
import './touch-keys.mjs';
import {Msg} from './messages.mjs';

document.getElementById('stop').onclick = stop;
document.getElementById('shot').onclick = () => run.worker?.postMessage({type: Msg.shot});
document.getElementById('upload').onchange = async (e) => {
  await upload(e.target.files);
  e.target.value = '';
};
for (const b of document.querySelectorAll('button.run')) {
  b.onclick = () => {
    const program = b.dataset.program;
    const line = document.getElementById(`args-${program}`);
    const args = line ? words(line.value) : [];
    start(program, args);
  };
}
new ResizeObserver(fitCanvas).observe(canvas);
fitCanvas();
readSettings();
soundSettings();
queryNotes();
showDrive();
status();
keepOffline();

window.quarvel = {run, start, stop, drive, speaker, frames: frameCount, ready: isReady,
  // The runner made ready for the next run: {program, loaded}, or null.
  warm: () => (warm.worker ? {program: warm.program, loaded: warm.loaded} : null),
  // Whether the page takes this device for a lean one (no runner loaded ahead at first).
  lean: () => leanDevice,
  keyboardLocked: keyboardIsLocked,
  // The screen as it stands, unscaled: {width, height, rgba}.
  shot: () => new Promise((resolve) => {
    shotWaiters.push(resolve);
    run.worker.postMessage({type: Msg.shot});
  })};
