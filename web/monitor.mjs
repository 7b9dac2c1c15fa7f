// The monitor: the canvas the program's screen is drawn on, as the web host
// scaled it, and the screenshots saved of it.
import {kFrameMost} from './link.mjs';
import {query, run, status} from './state.mjs';
import {download} from './drive-list.mjs';
import {Msg} from './messages.mjs';

export const canvas = document.getElementById('monitor');
const ctx2d = canvas.getContext('2d', {alpha: false});
const scratch = document.createElement('canvas');  // the frame at its own size
const fixedSize = query.monitor;

// The canvas keeps one canvas pixel per device pixel of the 4:3 box it fills,
// up to kFrameMost on its long side: past that (an 8K screen in full screen)
// the browser scales the canvas up, and the program's memory holds the frame.
export function fitCanvas() {
  let w, h;
  if (fixedSize) {
    w = fixedSize.width;
    h = fixedSize.height;
    canvas.style.width = w / devicePixelRatio + 'px';
    canvas.style.height = h / devicePixelRatio + 'px';
  } else {
    const r = canvas.getBoundingClientRect();
    w = Math.max(1, Math.round(r.width * devicePixelRatio));
    h = Math.max(1, Math.round(r.height * devicePixelRatio));
    const over = Math.max(w, h) / kFrameMost;
    if (over > 1) {
      w = Math.max(1, Math.min(kFrameMost, Math.round(w / over)));
      h = Math.max(1, Math.min(kFrameMost, Math.round(h / over)));
    }
  }
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
    if (lastFrame) draw(lastFrame);
    else blank();
  }
  run.worker?.postMessage({type: Msg.size, width: w, height: h});
}

export function blank() {
  ctx2d.fillStyle = '#000';
  ctx2d.fillRect(0, 0, canvas.width, canvas.height);
}

let lastFrame = null;
let framesDrawn = 0;

// A frame as the web host drew it for the canvas: the 4:3 picture at (x, y),
// black around. One drawn for another canvas size (the canvas was resized
// meanwhile) is stretched until the host sends one that fits.
export function draw(frame) {
  lastFrame = frame;
  const img = new ImageData(new Uint8ClampedArray(frame.rgba.buffer), frame.width, frame.height);
  blank();
  if (frame.x + frame.width <= canvas.width && frame.y + frame.height <= canvas.height) {
    ctx2d.putImageData(img, frame.x, frame.y);
  } else {
    scratch.width = frame.width;
    scratch.height = frame.height;
    scratch.getContext('2d').putImageData(img, 0, 0);
    ctx2d.drawImage(scratch, 0, 0, canvas.width, canvas.height);
  }
  framesDrawn++;
}

// The screen as it stands, one PNG pixel per screen pixel.
export function saveShot(frame) {
  const c = document.createElement('canvas');
  c.width = frame.width;
  c.height = frame.height;
  c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(frame.rgba.buffer), frame.width, frame.height), 0, 0);
  c.toBlob((blob) => {
    run.shots++;
    download(`quarvel-${run.program}-${run.shots}.png`, blob, 'image/png');
    status(`saved quarvel-${run.program}-${run.shots}.png`);
  }, 'image/png');
}

// The frames drawn so far (for scripts driving the page).
export function frameCount() {
  return framesDrawn;
}

// A new run's screen: black, nothing of the last run's kept to draw again.
export function clearScreen() {
  lastFrame = null;
  blank();
}
