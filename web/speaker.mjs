// The speaker: a square wave through Web Audio, started by the first key.

export const speaker = {
  ctx: null, osc: null, gain: null, hz: 0, volume: 1, muted: false,
  start() {
    if (this.ctx) {
      if (this.ctx.state === 'suspended') this.ctx.resume();
      return;
    }
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    this.ctx = new AC();
    this.osc = this.ctx.createOscillator();
    this.osc.type = 'square';
    this.gain = this.ctx.createGain();
    this.gain.gain.value = 0;
    this.osc.connect(this.gain).connect(this.ctx.destination);
    this.osc.start();
    this.tone(this.hz);
  },
  tone(hz) {
    this.hz = hz;
    if (!this.ctx) return;
    const t = this.ctx.currentTime;
    if (hz > 0 && hz < this.ctx.sampleRate / 2) {
      this.osc.frequency.setValueAtTime(hz, t);
      this.gain.gain.setValueAtTime(this.muted ? 0 : 0.08 * this.volume, t);
    } else {
      this.gain.gain.setValueAtTime(0, t);
    }
  },
};
