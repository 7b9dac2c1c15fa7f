// The processor's time and the clock the program sees: what the PC's own
// services cost in cycles, the work's time put on the clock (headless the
// virtual clock moves on; in a window the run waits for real time to catch
// up), delays, and the time the machine stood paused.
#pragma once
#include <cstdint>

#include "pc/config.h"
#include "pc/host.h"

namespace pc {

class Service;
class Tracer;

class Pacer {
 public:
  // service: what a window's waits look after meanwhile.
  Pacer(Host& host, Speed speed, bool liveKeyboard, Service& service, Tracer& tracer);

  // What the PC's own services cost on its processor, in cycles (all 0 at
  // the pace "max").
  struct Costs {
    uint64_t biosPixel = 0, bankSwitch = 0, keyPressed = 0, dosCall = 0, dosByte = 0, graphPixel = 0, videoWrite = 0;
  };
  // The pace: PC_SPEED's at the start; a window's keys may change it while
  // the program runs (which changes only how long its work takes).
  Speed speed() const { return speed_; }
  const Costs& costs() const { return costs_; }
  // The processor was busy for cycles: the clock the program sees moves on
  // by their time. Headless, that is the virtual clock; in a window the run
  // waits for real time to catch up, showing the screen and taking keys
  // meanwhile (a key typed, a Ctrl-Break or the window's close ends the wait).
  void Busy(uint64_t cycles) {
    cycles_ += cycles;
    if (cycles_ >= paceAt_) Pace();
  }
  // Cycles counted and paced with the next work (a poll's own time, so that
  // a key that ended a wait is found by the poll at once).
  void Count(uint64_t cycles) { cycles_ += cycles; }
  // The processor's time so far is on the clock, before the clock is read
  // or time passes otherwise (a tone, a delay, a wait, the end).
  void Settle() {
    if (paceCycles_) Pace();
  }
  // The pace changes to speed: the time the work so far takes at the old
  // pace stays as it was, what follows takes the new one's.
  void ChangePace(Speed speed);
  void Delay(uint32_t ms);

  // The clock the program sees: the host's, standing still while the machine is paused.
  uint64_t Ticks() { return host_.Ticks() - pausedMs_; }
  // The speaker's clock: the program's, less the time the processor was
  // busy on the virtual clock, so that the sound is the same at every pace.
  uint64_t SoundMs() { return Ticks() - busyMs_; }
  // The machine stood paused for ms of the host's clock.
  void Paused(uint64_t ms) { pausedMs_ += ms; }
  // The run ends: its time so far settled, with no more waiting for real time.
  void SettleAtEnd() {
    ending_ = true;
    Settle();
  }

 private:
  void Pace();
  // The costs and the pace's step of the processor of speed_.
  void SetCosts();
  void PaceSince(uint64_t nowMs);

  Host& host_;
  Service& service_;
  Tracer& tracer_;
  bool liveKeyboard_;
  Speed speed_;
  bool ending_ = false;
  // The processor's pace: cycles since the pace's start (paceStartMs_ on
  // the host's clock), of which pacedMs_ are paced; the next pace at paceAt_.
  Costs costs_;
  uint64_t cycles_ = 0;
  uint64_t paceAt_ = UINT64_MAX;
  uint64_t paceCycles_ = 0;  // cycles between paces
  uint64_t paceStartMs_ = 0;
  uint64_t pacedMs_ = 0;
  uint64_t busyMs_ = 0;      // headless: the virtual clock's time of the processor
  uint64_t pausedMs_ = 0;    // how long the machine stood paused, on the host's clock
};

extern Pacer* currentPacer;
// The pacer of this run's machine.
inline Pacer& ThePacer() { return *currentPacer; }

}  // namespace pc
