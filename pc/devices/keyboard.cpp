#include "pc/keyboard.h"

#include <algorithm>
#include <chrono>
#include <iostream>

#include "pc/exit_codes.h"
#include "pc/keys_out.h"
#include "pc/program_end.h"
#include "pc/service.h"
#include "pc/shots.h"
#include "pc/speaker.h"
#include "pc/tracer.h"

namespace pc {

Keyboard* currentKeyboard = nullptr;
std::atomic<bool> Keyboard::interrupted{false};

namespace {

constexpr size_t kTypeAhead = 15;
// A program that reaches no poll or wait this long after the host asked the
// run to end is ended where it is.
constexpr int64_t kEndGraceNs = 1'000'000'000;
const std::atomic<uint32_t> kNoArrivals{0};  // the count of a host that tells none

}  // namespace

Keyboard::Keyboard(Host& host, const KeyScript& keys, Pacer& pacer, Tracer& tracer, Speaker& speaker,
                   Service& service, Shots& shots, const Screen& screen, std::string who)
    : host_(host),
      pacer_(pacer),
      tracer_(tracer),
      speaker_(speaker),
      service_(service),
      shots_(shots),
      screen_(screen),
      who_(std::move(who)),
      liveKeyboard_(host_.HasLiveKeyboard()),
      arrivals_(host_.KeyArrivals() ? host_.KeyArrivals() : &kNoArrivals),
      script_(keys),
      ownRecord_(std::make_unique<KeysOut>(-1, std::string(), who_)),
      record_(ownRecord_.get()) {}

Keyboard::~Keyboard() = default;

void Keyboard::Attach(KeysOut* record, std::string recordPath) {
  if (record) record_ = record;
  recordPath_ = std::move(recordPath);
}

void Keyboard::Press(const Key& key) {
  EndQuiet();  // the next poll finds the key or the break
  if (key.kind == Key::Break) {
    breakPending_ = true;
    return;
  }
  if (key.kind == Key::Close) {
    closePending_ = !closeTaken_;
    return;
  }
  if (buffer_.size() >= kTypeAhead) {
    tracer_.Line("key lost (buffer full)");
    speaker_.Beep();
    return;
  }
  buffer_.push_back(key);
}

// Types one key of the script; a pause takes the key after it.
void Keyboard::TypeKey(const Key& key) {
  typed_.push_back(key);
  if (key.kind != Key::Pause) {
    Press(key);
    return;
  }
  // The pause takes the script's next key; Ctrl-Break ends it and acts.
  std::optional<Key> next;
  if (!script_.Done()) {
    next = script_.Take();
  } else if (liveKeyboard_) {
    next = HaltUntilLiveKey();
  } else {
    std::cerr << who_ << ": the key script is used up while the machine is paused\n";
    throw ProgramEnd{kExitKeysUsedUp};
  }
  if (!next) return;  // the host ends the run
  typed_.push_back(*next);
  if (next->kind == Key::Break || next->kind == Key::Close) Press(*next);
}

// Types what is left of the script's next item (a pause in it may take the
// first key of the item after it).
void Keyboard::TypeScriptItem() {
  EndQuiet();  // the next item may be due at any poll
  for (const size_t item = script_.Item(); !script_.Done() && script_.Item() == item;) TypeKey(script_.Take());
}

// The keys that entered at this poll (0: at this wait) go to the record; the
// host's end among them (which entered as a key) acts once it is recorded.
void Keyboard::RecordTyped(uint64_t poll) {
  if (typed_.empty()) return;
  host_.KeysRecorded(record_->Add(poll, typed_));
  typed_.clear();
  if (closePending_) ActOnClose();
}

std::optional<Key> Keyboard::HaltUntilLiveKey() {
  // Halted as a PC's BIOS halts on Pause: nothing runs, the speaker is
  // silent and the program's clock stands still until the next key.
  const uint64_t from = host_.Ticks();
  speaker_.Halt(true);
  host_.Paused(true);
  std::optional<Key> next;
  for (Key k; !next;) {
    if (host_.NextKey(k)) next = k;
    else if (host_.Closed() || interrupted.load(std::memory_order_relaxed)) break;
    else host_.Present(screen_), host_.Sleep(10);
  }
  host_.Paused(false);
  pacer_.Paused(host_.Ticks() - from);
  speaker_.Halt(false);
  return next;
}

// The live keyboard's keys wait in arrived_ for the program's next poll or
// wait; a Pause halts the machine here and now.
void Keyboard::TakeHostKeys() {
  // Keys that arrive from here on move the count on again: a later poll takes them.
  arrivalsSeen_ = arrivals_->load(std::memory_order_acquire);
  const size_t before = arrived_.size();
  TakeHostKeysNow();
  // Taken between polls (a delay, the pace, a batch of pixels): the next
  // poll delivers them, as it takes the host's request to end.
  if (arrived_.size() != before || EndAsked()) EndQuiet();
}

void Keyboard::TakeHostKeysNow() {
  for (Key k; host_.NextKey(k);) {
    if (k.kind != Key::Pause) {
      arrived_.push_back({k, true});
      arrivedBreak_ |= k.kind == Key::Break;
      continue;
    }
    arrived_.push_back({k, false});
    const std::optional<Key> next = HaltUntilLiveKey();
    if (!next) break;  // the window closed or the host ends the run: the next poll or wait takes it
    const bool isBreak = next->kind == Key::Break;
    arrived_.push_back({*next, isBreak});
    arrivedBreak_ |= isBreak;
  }
}

// The keys that arrived enter the machine: at a poll or a wait.
void Keyboard::DeliverArrived() {
  if (arrived_.empty()) return;
  EndQuiet();
  for (const Arrived& a : arrived_) {
    typed_.push_back(a.key);
    if (a.press) Press(a.key);
  }
  arrived_.clear();
  arrivedBreak_ = false;
}

uint64_t Keyboard::QuietUntil(uint64_t polls) const {
  // A live keyboard's keys are taken at every poll, or (when the host counts
  // them) at the first poll after one arrived.
  if (liveKeyboard_ && arrivals_ == &kNoArrivals) return 0;
  uint64_t next = (polls | 1023) + 1;  // the next service
  if (!script_.Done() && script_.Poll() != 0) next = std::min(next, script_.Poll());
  return next;
}

bool Keyboard::PollNow() {
  untilSlow_ = 1;  // no quiet polls are left
  const uint64_t polls = ++quietEnd_;
  while (!script_.Done() && script_.Poll() != 0 && script_.Poll() <= polls)
    TypeScriptItem();
  if (liveKeyboard_) {
    TakeHostKeys();
    DeliverArrived();
    host_.Present(screen_);
  }
  TakeHostEnd();
  RecordTyped(polls);
  if ((polls & 1023) == 0) service_.Serve();
  const bool ready = keyHeld_ || !buffer_.empty();
  // The polls before the next one that has more to do than count are quiet,
  // as long as nothing is waiting.
  const uint64_t next = QuietUntil(polls);
  if (!ready && !breakPending_ && next > polls + 1) {
    untilSlow_ = next - polls;
    quietEnd_ = next - 1;
  }
  if (ready) tracer_.Event("poll ", static_cast<long long>(polls), " -> key");
  return ready;
}

void Keyboard::TakeHostEnd() {
  if (interrupted.load(std::memory_order_relaxed) && interrupted.exchange(false)) {
    typed_.push_back({Key::Break, 0});
    Press({Key::Break, 0});
  }
  if (!closeTaken_ && !closePending_ && host_.Closed()) {
    typed_.push_back({Key::Close, 0});
    Press({Key::Close, 0});
  }
}

void Keyboard::ActOnClose() {
  // Once: the exit handlers that run after it may still use the machine.
  closePending_ = false;
  closeTaken_ = true;
  tracer_.Line("window closed");
  throw ProgramEnd{kExitAborted};
}

Key Keyboard::Read() {
  if (buffer_.empty()) pacer_.Settle();  // a key that is there is taken at once
  service_.Serve();
  if (liveKeyboard_) TakeHostKeys();
  if (buffer_.empty() && !breakPending_) {
    // The program starts to wait with nothing pending.
    shots_.AtWait(screen_);
    host_.WaitsForKey(screen_);
    for (;;) {
      if (liveKeyboard_) {
        TakeHostKeys();
        DeliverArrived();
      }
      TakeHostEnd();
      RecordTyped(0);
      if (!buffer_.empty() || breakPending_) break;
      if (closeTaken_) throw ProgramEnd{kExitAborted};  // no keyboard is left to answer
      if (!script_.Done()) {
        host_.ScriptKeyAtWait();
        TypeScriptItem();
        // The host's end that came meanwhile entered at this wait too: one
        // group with the script's keys, as its replay types them. One that
        // comes later is the next poll's or wait's.
        TakeHostEnd();
        RecordTyped(0);
        if (!buffer_.empty() || breakPending_) break;
        continue;  // a pause took what the script typed
      }
      if (!liveKeyboard_) {
        std::cerr << who_ << ": the key script is used up while the program waits for a key\n";
        throw ProgramEnd{kExitKeysUsedUp};
      }
      host_.Present(screen_);
      host_.Sleep(5);
      service_.Serve();
    }
  }
  if (buffer_.empty()) return {Key::Break, 0};  // the console acts on it
  Key k = buffer_.front();
  buffer_.pop_front();
  return k;
}

void Keyboard::EndWhenOverdue() {
  if (closeTaken_ || closePending_ || !EndAsked()) {
    endAskedNs_ = -1;
    return;
  }
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  if (endAskedNs_ < 0) endAskedNs_ = now;
  if (now - endAskedNs_ < kEndGraceNs) return;
  // The program reached no poll or wait: it ends here, a place no key script can name.
  if (!recordPath_.empty())
    std::cerr << who_ << ": PC_KEYS_OUT: the run was ended outside a keyboard poll or wait; "
              << "the record does not hold its end\n";
  closeTaken_ = true;
  const bool closed = host_.Closed();
  interrupted.store(false);
  tracer_.Line(closed ? "window closed" : "break");
  throw ProgramEnd{kExitAborted};
}

}  // namespace pc
