// The stand-in PC: screen, keyboard, speaker, clock and open files over one
// host. One machine exists per run; the libraries above reach it through M().
#pragma once
#include <sys/stat.h>
#include <sys/types.h>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/config.h"
#include "pc/exit_codes.h"
#include "pc/files.h"
#include "pc/host.h"
#include "pc/key.h"
#include "pc/keyscript.h"
#include "pc/processor.h"
#include "pc/screen.h"
#include "pc/pacer.h"
#include "pc/service.h"
#include "pc/shots.h"
#include "pc/speaker.h"
#include "pc/tracer.h"
#include "pc/video.h"

namespace pc {

// Thrown to end the program with an exit code; caught by the run time only.
struct ProgramEnd {
  int code;
};

class Trace;
class KeysOut;

// What a run's devices write to, opened by the launcher before the run.
struct RunSinks {
  Trace* trace = nullptr;   // null: no trace
  KeysOut* keys = nullptr;  // the record of keys (null: one that only tells the host)
  std::string keysPath;     // where the record is written (empty: nowhere)
  int wavFd = -1;           // the WAV's, which the speaker writes at the end and closes
  std::string wavPath;
  std::string shotsDir;     // empty: no shots
  std::vector<std::pair<dev_t, ino_t>> files;  // the regular files among the outputs
};

class Machine final : private Service {
 public:
  // The host must outlive the machine.
  Machine(Config config, Host& host, std::string programName, std::vector<std::string> args);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const Config& config() const { return config_; }
  const std::string& programName() const { return programName_; }
  const std::vector<std::string>& args() const { return args_; }

  // --- video ---
  Video& video() { return video_; }

  // --- keyboard (BIOS level) ---
  // A poll that only counts, inline: true when quiet polls are left (no key
  // in the buffer, no second code pending in the console, no Ctrl-Break
  // noted, no script key, service or live keyboard due before them), and
  // this poll is counted. false: this poll is not quiet, and PollNow must
  // make it. The host's request to end (a signal) is not looked at here:
  // the next poll that is not quiet takes it, and one in 1024 is not.
  // The poll's own time is paced with the next work (not before the poll
  // looks), so that a key that ended a wait is found by this poll at once.
  bool QuietPoll() {
    pacer_.Count(pacer_.costs().keyPressed);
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
  // Something the polls look at changed outside the machine (the console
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

  // What the run writes to, from the launcher, which opened it before the
  // start (a machine without: none). The run's trace starts here.
  void Attach(RunSinks sinks);

  // --- processor and clock ---
  Pacer& pacer() { return pacer_; }

  // --- speaker ---
  Speaker& speaker() { return speaker_; }

  // --- trace ---
  Tracer& tracer() { return tracer_; }

  // --- the open files (DOS's handles) ---
  OpenFiles& files() { return files_; }

  // Ends the run: exit chain already done by the run time. Writes the end shot,
  // the WAV and the trace's last line. Safe to call once.
  void Finish(int code);

  // Set when the host asks the run to end (SIGINT, SIGTERM, SIGHUP); acts as Ctrl-Break.
  static std::atomic<bool> interrupted;

 private:
  // The service the devices ask for (pc/service.h).
  void Serve() override;
  void Show() override { host_.Present(video_.screen()); }
  void TakeHostKeys() override;
  size_t KeysWaiting() const override { return arrived_.size(); }
  bool WaitEnds() override { return breakPending_ || arrivedBreak_ || EndAsked(); }
  bool EndAsked() override {
    return closeTaken_ || interrupted.load(std::memory_order_relaxed) || host_.Closed();
  }
  void TakeHostEnd();
  [[noreturn]] void ActOnClose();
  uint64_t QuietUntil(uint64_t polls) const;
  void TakeHostKeysNow();
  void DeliverArrived();
  std::optional<Key> HaltUntilLiveKey();
  void TypeKey(const Key& key);
  void TypeScriptItem();
  void RecordTyped(uint64_t poll);

  Config config_;
  Host& host_;
  Tracer tracer_;
  Pacer pacer_;
  Video video_;
  Speaker speaker_;
  OpenFiles files_;
  Shots shots_;
  bool liveKeyboard_;  // the host's HasLiveKeyboard(), asked once: it does not change
  // The live keyboard's count of arrived keys (KeyArrivals), as the host's
  // keys were last taken; a count that never moves for a host without one.
  // A live keyboard without one has no quiet polls.
  const std::atomic<uint32_t>* arrivals_;
  uint32_t arrivalsSeen_ = 0;
  std::string programName_;
  std::vector<std::string> args_;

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
  // untilSlow_ - 1 quiet polls (that need no more than the count) are left
  // before the count reaches quietEnd_, so the polls counted are quietEnd_ -
  // (untilSlow_ - 1). Anything that puts a key or a break in the way ends
  // them (EndQuiet).
  uint64_t quietEnd_ = 0;
  uint64_t untilSlow_ = 1;
  bool finished_ = false;
  bool closePending_ = false;  // the host's end entered, to act once recorded
  bool closeTaken_ = false;
  int64_t endAskedNs_ = -1;  // on the steady clock, when Service first saw the host's request to end


  std::unique_ptr<KeysOut> ownRecord_;  // the record of a machine without outputs
  KeysOut* keysOut_ = nullptr;
  std::string keysOutPath_;

  bool keyHeld_ = false;
};

extern Machine* currentMachine;
// The machine of this run.
inline Machine& M() { return *currentMachine; }

}  // namespace pc
