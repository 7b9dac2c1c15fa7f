#include "pc/pacer.h"

#include <algorithm>

#include "pc/processor.h"
#include "pc/service.h"
#include "pc/tracer.h"

namespace pc {

Pacer* currentPacer = nullptr;
Service* currentService = nullptr;

namespace {

// The processor's time is paced in steps of about this much, and a window
// that fell further behind than kBehindMs (the program waited, or this
// computer is slower than the one modelled) starts its pace anew.
constexpr uint64_t kPaceMs = 2;
constexpr uint64_t kBehindMs = 100;

}  // namespace

Pacer::Pacer(Host& host, Speed speed, bool liveKeyboard, Service& service, Tracer& tracer)
    : host_(host), service_(service), tracer_(tracer), liveKeyboard_(liveKeyboard), speed_(speed) {
  SetCosts();
}

void Pacer::SetCosts() {
  costs_ = {};
  paceCycles_ = 0;
  paceAt_ = UINT64_MAX;
  if (const Processor* cpu = ProcessorOf(speed_)) {
    namespace r = routines;
    const Speed v = speed_;
    costs_ = {Cycles(v, r::kBiosWritePixel), Cycles(v, r::kBiosBankSwitch), Cycles(v, r::kKeyPressed),
              Cycles(v, r::kDosCall),        Cycles(v, r::kDosByte),        Cycles(v, r::kGraphPixel),
              Cycles(v, {{Op::VideoWrite, 1}})};
    paceCycles_ = uint64_t{cpu->kHz} * kPaceMs;
    paceAt_ = cycles_ + paceCycles_;
  }
}

void Pacer::ChangePace(Speed speed) {
  if (speed != speed_) {
    if (paceCycles_) {
      // What the old pace charged is due as it was: headless on the virtual
      // clock now, in a window at the same moment of real time as before.
      const uint64_t ms = Nanoseconds(speed_, cycles_) / 1'000'000;
      if (!liveKeyboard_ && ms > pacedMs_) {
        host_.Sleep(static_cast<uint32_t>(ms - pacedMs_));
        busyMs_ += ms - pacedMs_;
      }
      paceStartMs_ += ms;
    } else {
      paceStartMs_ = host_.Ticks();
    }
    cycles_ = 0;
    pacedMs_ = 0;
    speed_ = speed;
    SetCosts();
  }
  host_.PaceIs(speed_);
}

void Pacer::Pace() {
  paceAt_ = cycles_ + paceCycles_;
  const uint64_t ms = Nanoseconds(speed_, cycles_) / 1'000'000;  // since the pace's start
  if (!liveKeyboard_) {
    // Headless: the virtual clock moves on (a video shows the time passing).
    if (ms > pacedMs_) {
      host_.Sleep(static_cast<uint32_t>(ms - pacedMs_));
      busyMs_ += ms - pacedMs_;
      pacedMs_ = ms;
    }
    return;
  }
  // A window: real time catches up, in short steps that watch the keyboard.
  // A key typed meanwhile ends the wait, so that the program's next poll
  // finds it at once; one that was waiting before does not end later waits.
  // (The service may change the pace: the time due is asked anew each step.)
  const size_t pending = service_.KeysWaiting();
  service_.Show();
  service_.TakeHostKeys();
  service_.Serve();
  const auto due = [this] { return paceStartMs_ + Nanoseconds(speed_, cycles_) / 1'000'000; };
  uint64_t now = host_.Ticks();
  if (now > due() + kBehindMs || service_.EndAsked()) {
    PaceSince(now);
    return;
  }
  while (now < due() && service_.KeysWaiting() <= pending && !service_.WaitEnds() && !ending_) {
    host_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(due() - now, 10)));
    service_.TakeHostKeys();
    service_.Serve();
    service_.Show();
    now = host_.Ticks();
  }
}

void Pacer::PaceSince(uint64_t nowMs) {
  cycles_ = 0;
  paceAt_ = paceCycles_ ? paceCycles_ : UINT64_MAX;
  paceStartMs_ = nowMs;
}

void Pacer::Delay(uint32_t ms) {
  Settle();
  tracer_.Event("delay ", ms);
  if (!liveKeyboard_) {
    host_.Sleep(ms);
    return;
  }
  uint64_t end = Ticks() + ms;
  for (;;) {
    service_.Show();
    service_.TakeHostKeys();
    service_.Serve();
    uint64_t now = Ticks();
    if (now >= end || service_.EndAsked()) break;
    host_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(end - now, 10)));
  }
}

}  // namespace pc
