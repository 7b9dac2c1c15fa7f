// The keyboard: the monitor's key events and the system keyboard's typing
// (a phone's) as the PC's keys, Ctrl set on the on-screen keys, and the
// focus, which the monitor keeps while a program runs.
import {canvas} from './monitor.mjs';
import {kKeyNames} from './page-tables.mjs';
import {speaker} from './speaker.mjs';
import {run, status} from './state.mjs';
import {Msg} from './messages.mjs';

// A key for the program, as the web host takes it: a key's name (Escape,
// Enter, ArrowRight ...) or one character, and the modifiers (1 Ctrl, 2 Alt,
// 4 AltGr). A Ctrl set on the on-screen keys goes with the next key.
export function sendKey(name, ch, mods) {
  speaker.start();
  if (ctrlNext) {
    mods |= 1;
    setCtrl(false);
  }
  if (!run.worker) return;
  run.worker.postMessage({type: Msg.key, name, ch, mods});
  keySent(name, ch, mods);
}

// The run's state as the key changes it: the program goes on from its wait;
// Pause halts the machine until the next key (Ctrl+Pause is Ctrl-Break).
// The keys the web host takes by name (page-tables.mjs); any other goes by its character.
const kNamedKeys = new Set(kKeyNames);
function keySent(name, ch, mods) {
  // Keys the PC has no key for (Ctrl, Shift, Alt alone, Caps Lock, the
  // browser's Ctrl shortcuts) reach no program.
  const ctrlOnly = (mods & 1) && !(mods & 6);
  if (!kNamedKeys.has(name) && !(ch && !(ctrlOnly && !/^[A-Za-z]$/.test(String.fromCodePoint(ch))))) return;
  if (run.paused) {
    run.paused = false;  // the pause takes the key: a wait goes on waiting
  } else if (name === 'Pause' && !(mods & 1)) {
    run.paused = true;
  } else if (run.state === 'waiting') {
    run.state = 'running';
  } else {
    return;
  }
  status();
}

// A key event from the monitor or the typing field, as the keyboard gave it.
function keyEvent(e) {
  if (e.metaKey) return false;
  if (leavesMonitor(e)) return false;
  if (e.key === 'F5' && e.ctrlKey && !e.altKey) {
    e.preventDefault();
    if (run.worker) run.worker.postMessage({type: Msg.shot});
    return true;
  }
  const chars = [...e.key];
  const one = chars.length === 1;
  const mods = (e.ctrlKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.getModifierState('AltGraph') ? 4 : 0);
  e.preventDefault();
  sendKey(one ? '' : e.key, one ? chars[0].codePointAt(0) : 0, mods);
  return true;
}

canvas.addEventListener('keydown', keyEvent);
canvas.addEventListener('pointerdown', () => speaker.start());

// Ctrl set on the on-screen keys: it goes with the next key.
export let ctrlNext = false;
export function setCtrl(on) {
  ctrlNext = on;
  const b = document.getElementById('ctrl');
  b.setAttribute('aria-pressed', String(on));
  b.classList.toggle('on', on);
}

export function pressKey(key) {
  if (key.length > 1 && key[0] === '^') sendKey('', key.codePointAt(1), 1);
  else if ([...key].length === 1) sendKey('', key.codePointAt(0), 0);
  else sendKey(key, 0, 0);
}


// The system keyboard: a text field whose typing goes to the program. Phones
// name few keys in their key events, so the text typed is what counts; the
// field keeps one blank, so that Backspace has something to delete.
const typing = document.getElementById('typing');
const kBlank = ' ';
typing.value = kBlank;
document.getElementById('type').onclick = () => {
  typing.value = kBlank;
  typing.focus();
};
typing.addEventListener('keydown', (e) => {
  // Keys the phone does not name (229, "Unidentified") arrive as text.
  if (e.isComposing || e.key === 'Unidentified' || e.keyCode === 229) return;
  if ([...e.key].length === 1 && !e.ctrlKey && !e.altKey && !ctrlNext) return;  // as text, below
  keyEvent(e);
});
typing.addEventListener('input', (e) => {
  if (e.isComposing) return;
  if (e.inputType === 'deleteContentBackward') pressKey('Backspace');
  else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') pressKey('Enter');
  else if (e.data) for (const ch of e.data) pressKey(ch);
  typing.value = kBlank;
});
typing.addEventListener('compositionend', (e) => {
  for (const ch of e.data || '') pressKey(ch);
  typing.value = kBlank;
});

// With no program running, Tab and Shift+Tab leave the monitor as they leave
// anything in the page. While one runs they are the program's keys, and
// Ctrl+Alt+Tab (with Shift: backwards) moves the focus on into the page.
function leavesMonitor(e) {
  if (e.key !== 'Tab') return false;
  if (!run.worker) return !e.ctrlKey && !e.altKey;
  if (!(e.ctrlKey && e.altKey)) return false;
  e.preventDefault();
  const all = [...document.querySelectorAll('button, input, select, textarea, a[href], [tabindex]')]
    .filter((el) => el === canvas || (!el.disabled && el.tabIndex >= 0 && el.getClientRects().length > 0 &&
      !(el.type === 'file')));
  const at = all.indexOf(canvas);
  const to = all[(at + (e.shiftKey ? all.length - 1 : 1)) % all.length];
  if (to && to !== canvas) to.focus();
  return true;
}
// The monitor's buttons hand the keyboard back to the monitor while a
// program runs, so that Space or Return after a click is the program's.
document.getElementById('screen').addEventListener('click', (e) => {
  if (e.target.closest('button') && !e.target.closest('#touch') && run.worker) canvas.focus({preventScroll: true});
});
