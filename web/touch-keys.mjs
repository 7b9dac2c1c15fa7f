// The on-screen keys, fitted to the running program, for a touch screen (and
// on a button for a mouse's page).
import {ctrlNext, pressKey, setCtrl} from './keys.mjs';
import {run} from './state.mjs';

// A key: [label, key, meaning]; key is a character, a key's name, or '^x' for Ctrl+x.
const anyKey = ['Return', 'Enter', 'any key'];
const esc = ['Esc', 'Escape', 'end'];
const keySets = {
  fraktal: [['', [['Esc', 'Escape', 'stop / end'], anyKey]]],
  palshow: [
    ['', [esc, anyKey, ['#', '#', 'set an entry'], ['→', 'ArrowRight', 'cursor right']]],
    ['Rotate the palette', [['n', 'n', 'one step'], ['N', 'N', '256 steps'], ['M', 'M', 'until a key']]],
    ['Rotate one colour', [['r', 'r', 'red'], ['g', 'g', 'green'], ['b', 'b', 'blue'],
      ['R', 'R', 'red 256×'], ['G', 'G', 'green 256×'], ['B', 'B', 'blue 256×'],
      ['^R', '^r', 'red until a key'], ['^G', '^g', 'green until a key'], ['^B', '^b', 'blue until a key']]],
    ['Brighter', [['i', 'i', 'all one step'], ['I', 'I', 'all 64×'], ['^I', '^i', 'all until a key'],
      ['j', 'j', 'red'], ['k', 'k', 'green'], ['l', 'l', 'blue'],
      ['J', 'J', 'red 64×'], ['K', 'K', 'green 64×'], ['L', 'L', 'blue 64×'],
      ['^J', '^j', 'red until a key'], ['^K', '^k', 'green until a key'], ['^L', '^l', 'blue until a key']]],
    ['Swap colours, confuse, restore', [['0', '0', 'swap red, green'], ['1', '1', 'swap green, blue'],
      ['2', '2', 'swap blue, red'], ['c', 'c', 'confuse once'], ['C', 'C', 'confuse 768×'], ['X', 'X', 'confuse until a key'],
      ['p', 'p', 'upload again'], ['P', 'P', 'picture’s palette'], ['@', '@', 'restore both']]],
    ['Entry (#): number, red, green, blue, each with Return (0, 1, 2 above)', [...'3456789'.split('').map((d) => [d, d, 'digit']),
      ['-', '-', 'minus'], ['$', '$', 'hex number'], ['⌫', 'Backspace', 'Backspace'], ['Return', 'Enter', 'ends a number']]],
  ],
  diashow: [['', [esc, ['Return', 'Enter', 'next']]]],
  unkraut: [['', [esc, ['Return', 'Enter', 'next year'], ['Space', ' ', 'one step'], ['→', 'ArrowRight', 'cursor right']]]],
  ringe: [['', [esc, anyKey]]],
};

// Shown at first where the pointer is a finger; a mouse's page offers them on a button.
export const coarse = matchMedia('(pointer: coarse)').matches;
let keysHidden = !coarse;
export function keysShown() {
  return !keysHidden;
}
export function showKeys(program) {
  const box = document.getElementById('touch-keys');
  box.textContent = '';
  for (const [title, keys] of keySets[program] || []) {
    const group = document.createElement('div');
    group.className = 'key-group';
    if (title) {
      const h = document.createElement('div');
      h.className = 'key-title';
      h.textContent = title;
      group.append(h);
    }
    for (const [label, key, meaning] of keys) {
      const b = document.createElement('button');
      b.className = 'key';
      b.dataset.key = key;
      b.title = meaning ? `${label}: ${meaning}` : label;
      const cap = document.createElement('span');
      cap.textContent = label;
      b.append(cap);
      if (meaning) {
        const m = document.createElement('small');
        m.textContent = meaning;
        b.append(m);
      }
      group.append(b);
    }
    box.append(group);
  }
  document.getElementById('touch').hidden = keysHidden || !program;
  document.getElementById('show-keys').hidden = !keysHidden || !program;
}

// Taps on the on-screen keys leave the focus where it is (the monitor keeps the keyboard).
document.getElementById('touch').addEventListener('pointerdown', (e) => {
  if (e.target.closest('button')) e.preventDefault();
});
document.getElementById('touch-keys').addEventListener('click', (e) => {
  const b = e.target.closest('button.key');
  if (b) pressKey(b.dataset.key);
});
document.getElementById('ctrl').onclick = () => setCtrl(!ctrlNext);
document.getElementById('hide-keys').onclick = () => {
  keysHidden = true;
  showKeys(run.program);
};
document.getElementById('show-keys').onclick = () => {
  keysHidden = false;
  showKeys(run.program);
};

// The on-screen Pause: the machine halts until the next key.
document.getElementById('pause-key').onclick = () => pressKey('Pause');
