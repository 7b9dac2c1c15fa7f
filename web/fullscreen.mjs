// Full screen: the monitor (with the on-screen keys when they show), and the
// keyboard locked where the browser can, so that Esc is the program's.
import {canvas} from './monitor.mjs';
import {status} from './state.mjs';
import {coarse, keysShown} from './touch-keys.mjs';

// Full screen: the monitor (with the on-screen keys when they are shown). Where
// the browser has Keyboard Lock, the keys it would keep for itself (Esc above
// all) go to the program; holding Esc leaves full screen then.
let keyboardLocked = false;
export function keyboardIsLocked() {
  return keyboardLocked;
}
if (!(navigator.keyboard && navigator.keyboard.lock))
  document.getElementById('fullscreen').title = 'in this browser Esc leaves full screen (the on-screen keys have an Esc)';
document.getElementById('fullscreen').onclick = async () => {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
    return;
  }
  const target = !keysShown() ? canvas : document.getElementById('screen');
  try {
    await target.requestFullscreen({navigationUI: 'hide'});
  } catch (e) {
    // The keys go on to the program, not to the button.
    canvas.focus({preventScroll: true});
    status('full screen refused: ' + e.message);
    return;
  }
  keyboardLocked = false;
  if (navigator.keyboard && navigator.keyboard.lock) {
    try {
      await navigator.keyboard.lock();
      keyboardLocked = true;
    } catch {
      keyboardLocked = false;
    }
  }
  canvas.focus({preventScroll: true});
  fullscreenButton();
  if (coarse) status('full screen: the on-screen Esc goes to the program; Leave full screen leaves');
  else status(keyboardLocked ? 'full screen: Esc goes to the program; hold Esc to leave'
    : `full screen: this browser keeps Esc to leave full screen (${!keysShown() ? 'the on-screen keys have an Esc' : 'use the on-screen Esc'})`);
};
document.addEventListener('fullscreenchange', () => {
  fullscreenButton();
  if (document.fullscreenElement) return;
  if (keyboardLocked) navigator.keyboard.unlock();
  keyboardLocked = false;
  fullscreenButton();
  status();
});
// The Full screen button leaves full screen too (in it, with the keys).
function fullscreenButton() {
  document.getElementById('fullscreen').textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
}
// The scaling's order is the host's (sharp, pixel, smooth).
