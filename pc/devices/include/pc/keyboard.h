// The keyboard and its BIOS: the type-ahead buffer, the polls (most of which
// only count), the key script typed at its polls and waits, the live
// keyboard's keys entering where the program can find them, the record of
// them all, and the host's request to end the run, which enters as a key does.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/host.h"
#include "pc/key.h"
#include "pc/keyscript.h"
#include "pc/pacer.h"

namespace pc {

class KeysOut;
class Service;
class Shots;
class Speaker;
class Tracer;
struct Screen;

class Keyboard {
 public:
  // keys: the key script; pacer: what a poll costs; speaker: the beep of a
  // full buffer and silence while halted; service: the host's requests at
  // polls and waits; shots: one as a wait starts; screen: what the host is
  // shown while waiting; who: the program, in messages.
  Keyboard(Host& host, const KeyScript& keys, Pacer& pacer, Tracer& tracer, Speaker& speaker, Service& service,
           Shots& shots, const Screen& screen, std::string who);
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // The record of keys from now on, and where it is written (empty:
  // nowhere); until then one that only tells the host.
  void Attach(KeysOut* record, std::string recordPath);

  // A poll that only counts, inline: true when quiet polls are left (no key
  // in the buffer, no second code pending in the console, no Ctrl-Break
  // noted, no script key, service or live keyboard due before them), and
  // this poll is counted. false: this poll is not quiet, and PollNow must
  // make it. The host's request to end (a signal) is not looked at here:
  // the next poll that is not quiet takes it, and one in 1024 is not.
  // The poll's own time is paced with the next work (not before the poll
  // looks), so that a key that ended a wait is found by this poll at once.
  // At the pace max it costs nothing, and the clock's count is not touched.
  bool QuietPoll() {
    if (const uint64_t cost = pacer_.costs().keyPressed) pacer_.Count(cost);
    if (--untilSlow_ == 0) return false;
    if (arrivals_->load(std::memory_order_relaxed) == arrivalsSeen_) return true;
    // A key arrived at the live keyboard: this poll takes it.
    quietEnd_ -= untilSlow_;
    untilSlow_ = 1;
    return false;
  }
  // Makes a poll that is not quiet: is a keystroke waiting? A second code
  // that the console still holds (HoldKey) is one.
  bool PollNow();
  // The console holds the second code of a key it has read half of (or no
  // longer does): the polls find a keystroke waiting while it does.
  void HoldKey(bool held) {
    keyHeld_ = held;
    if (held) EndQuiet();
  }
  // Something the polls look at changed outside the keyboard (the console
  // holds a second code): the next poll is not quiet.
  void EndQuiet() {
    quietEnd_ -= untilSlow_ - 1;
    untilSlow_ = 1;
  }
  // Waits for a keystroke and takes it (Char or TwoCode); Break when a
  // Ctrl-Break woke the wait.
  Key Read();
  // Ctrl-Break was pressed and not yet acted on; clears the flag.
  bool TakeBreak() {
    const bool b = breakPending_;
    breakPending_ = false;
    return b;
  }
  // A key is pressed: the one way into the type-ahead buffer (a keystroke
  // is lost with a beep when it is full); Ctrl-Break is noted instead, and
  // the host's end (Close) is acted on where the poll or wait that took it
  // has recorded it.
  // Pause is not pressed this way: the key script's and the live
  // keyboard's halt the machine where they are typed.
  void Press(const Key& key);

  // The live keyboard's keys wait for the program's next poll or wait; a
  // Pause halts the machine here and now.
  void TakeHostKeys();
  size_t KeysWaiting() const { return arrived_.size(); }
  // A wait on the host's clock ends early: a Ctrl-Break is coming, or the host ends the run.
  bool WaitEnds() { return breakPending_ || arrivedBreak_ || EndAsked(); }
  bool EndAsked() { return closeTaken_ || interrupted.load(std::memory_order_relaxed) || host_.Closed(); }
  // The host's request to end enters the machine as a key does, at the
  // program's next poll or wait, where a key script names it (<close>,
  // <break>), so that a record of the run replays its end too; until then
  // the run hurries there (no pacing, no delays). This is the last resort
  // for a program that reaches neither: past a grace time the run ends
  // where it is.
  void EndWhenOverdue();

  // Set when the host asks the run to end (SIGINT, SIGTERM, SIGHUP); acts as Ctrl-Break.
  static std::atomic<bool> interrupted;

 private:
  void TakeHostEnd();
  [[noreturn]] void ActOnClose();
  uint64_t QuietUntil(uint64_t polls) const;
  void TakeHostKeysNow();
  void DeliverArrived();
  std::optional<Key> HaltUntilLiveKey();
  void TypeKey(const Key& key);
  void TypeScriptItem();
  void RecordTyped(uint64_t poll);

  Host& host_;
  Pacer& pacer_;
  Tracer& tracer_;
  Speaker& speaker_;
  Service& service_;
  Shots& shots_;
  const Screen& screen_;
  std::string who_;
  bool liveKeyboard_;  // the host's HasLiveKeyboard(), asked once: it does not change
  // The live keyboard's count of arrived keys (KeyArrivals), as the host's
  // keys were last taken; a count that never moves for a host without one.
  // A live keyboard without one has no quiet polls.
  const std::atomic<uint32_t>* arrivals_;
  uint32_t arrivalsSeen_ = 0;

  KeyScript::Reader script_;  // the script's next key
  // The live keyboard's keys enter the machine only where the program can
  // find them, at its polls and waits (so that a record of them as a key
  // script replays the run exactly): until then they wait here. A pause and
  // the key that ended it are here only to be recorded (press false).
  struct Arrived {
    Key key;
    bool press;
  };
  std::vector<Arrived> arrived_;
  bool arrivedBreak_ = false;
  std::vector<Key> typed_;  // the keys that entered at this poll or wait, for the record
  std::deque<Key> buffer_;  // the BIOS type-ahead buffer: Char and TwoCode keys
  bool breakPending_ = false;
  bool keyHeld_ = false;
  // untilSlow_ - 1 quiet polls (that need no more than the count) are left
  // before the count reaches quietEnd_, so the polls counted are quietEnd_ -
  // (untilSlow_ - 1). Anything that puts a key or a break in the way ends
  // them (EndQuiet).
  uint64_t quietEnd_ = 0;
  uint64_t untilSlow_ = 1;
  bool closePending_ = false;  // the host's end entered, to act once recorded
  bool closeTaken_ = false;
  int64_t endAskedNs_ = -1;  // on the steady clock, when EndWhenOverdue first saw the host's request to end

  std::unique_ptr<KeysOut> ownRecord_;  // the record of a keyboard not given one
  KeysOut* record_;
  std::string recordPath_;
};

extern Keyboard* currentKeyboard;
// The keyboard of this run's machine.
inline Keyboard& TheKeyboard() { return *currentKeyboard; }

}  // namespace pc
