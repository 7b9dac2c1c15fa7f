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
#include "pc/pacing.h"

namespace pc {

// Thrown to end the program with an exit code; caught by the run time only.
struct ProgramEnd {
  int code;
};

class Trace;
class Sound;
class KeysOut;

class Machine {
 public:
  // The host must outlive the machine.
  Machine(Config config, Host& host, std::string programName, std::vector<std::string> args);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const Config& config() const { return config_; }
  const std::string& programName() const { return programName_; }
  const std::vector<std::string>& args() const { return args_; }
  Screen& screen() { return screen_; }

  // --- video ---
  void SetMode(uint8_t mode);
  void PutPixel(int x, int y, uint8_t colour) {
    if (static_cast<unsigned>(x) < static_cast<unsigned>(screen_.width) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(screen_.height))
      screen_.pixels[static_cast<size_t>(y) * screen_.width + x] = colour;
    if (--pixelRoom_ == 0) PixelBatch();
  }
  // Interrupt 10h, AH = 0Ch: the BIOS writes one pixel, in its time.
  void BiosPixel(int x, int y, uint8_t colour) {
    if (costs_.biosPixel) ChargeBiosPixel(x, y);
    PutPixel(x, y, colour);
  }
  uint8_t GetPixel(int x, int y) const {
    if (static_cast<unsigned>(x) < static_cast<unsigned>(screen_.width) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(screen_.height))
      return screen_.pixels[static_cast<size_t>(y) * screen_.width + x];
    return 0;
  }
  // Loads count colour registers from first on, three bytes each (6 bits kept).
  void SetDac(int first, int count, const uint8_t* rgb);
  // A text-mode change (cells or cursor) that the host should show.
  void TextChanged();

  // --- keyboard (BIOS level) ---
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
    if (costs_.keyPressed) cycles_ += costs_.keyPressed;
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

  // Whether the run could start: its outputs opened. When not, a one-line
  // reason naming the setting, and nothing of the program may run.
  const std::string& startError() const { return startError_; }
  // Whether st (of an existing file) is the run's trace, sound or video.
  bool IsOutput(const struct stat& st) const;
  // Before the start is committed: the setting of the output (trace, sound,
  // key record, video) that is the file st (by device and inode); null: none.
  const char* OutputOn(const struct stat& st) const;
  // The start after the outputs are open: the video's descriptor for its
  // recorder (-1: none; the caller's from then on), then either
  // CommitOutputs (the files that were there are emptied: the run goes on)
  // or RefuseStart (what this start made is taken back, and startError says
  // why). Nothing is written to an output before one of them.
  int TakeVideo();
  void CommitOutputs();
  void RefuseStart(const std::string& line);

  // --- processor ---
  // What the PC's own services cost on its processor, in cycles (all 0 at
  // the pace "max").
  struct Costs {
    uint64_t biosPixel = 0, bankSwitch = 0, keyPressed = 0, dosCall = 0, dosByte = 0, graphPixel = 0, videoWrite = 0;
  };
  // The pace: PC_SPEED's at the start; a window's keys may change it while
  // the program runs (which changes only how long its work takes).
  Speed speed() const { return config_.speed; }
  const Costs& costs() const { return costs_; }
  // The processor was busy for cycles: the clock the program sees moves on
  // by their time. Headless, that is the virtual clock; in a window the run
  // waits for real time to catch up, showing the screen and taking keys
  // meanwhile (a key typed, a Ctrl-Break or the window's close ends the wait).
  void Busy(uint64_t cycles) {
    cycles_ += cycles;
    if (cycles_ >= paceAt_) Pace();
  }

  // --- speaker and clock ---
  void Tone(uint32_t hz);  // 0: silence
  void Delay(uint32_t ms);
  void Beep();             // the bell
  // The clock the program sees: the host's, standing still while the machine is paused.
  uint64_t Ticks() { return host_.Ticks() - pausedMs_; }

  // --- the host's request to end the run ---
  // The window closed, or a signal came (which acts as Ctrl-Break). Either
  // enters the machine as a key does, at the program's next poll or wait,
  // where a key script names it (<close>, <break>), so that a record of the
  // run replays its end too; until then the run hurries there (no pacing,
  // no delays). Service is the last resort for a program that reaches
  // neither: past a grace time the run ends where it is.
  void Service();

  // --- trace ---
  bool tracing() const { return trace_ != nullptr; }
  void TraceLine(const std::string& line);  // no-op when not tracing
  // A trace line from its parts (texts and numbers), built only when tracing.
  template <typename... Parts>
  void TraceEvent(const Parts&... parts) {
    if (!trace_) return;
    std::string line;
    (AppendTracePart(line, parts), ...);
    TraceLine(line);
  }

  // --- the open files (DOS's handles) ---
  OpenFiles& files() { return files_; }

  // Ends the run: exit chain already done by the run time. Writes the end shot,
  // the WAV and the trace's last line. Safe to call once.
  void Finish(int code);

  // Set when the host asks the run to end (SIGINT, SIGTERM, SIGHUP); acts as Ctrl-Break.
  static std::atomic<bool> interrupted;

 private:
  static constexpr uint32_t kPixelBatch = 1024;
  static void AppendTracePart(std::string& s, std::string_view v) { s += v; }
  static void AppendTracePart(std::string& s, long long v) { s += std::to_string(v); }
  void PixelBatch();
  void ChargeBiosPixel(int x, int y);
  void Pace();
  // The costs and the pace's step of the processor of config_.speed.
  void SetCosts();
  // The pace changes to speed: the time the work so far takes at the old
  // pace stays as it was, what follows takes the new one's.
  void ChangePace(Speed speed);
  // The processor's time so far is on the clock, before the clock is read
  // or time passes otherwise (a tone, a delay, a wait, the end).
  void Settle() {
    if (paceCycles_) Pace();
  }
  void PaceSince(uint64_t nowMs);
  // The speaker's clock: the program's, less the time the processor was
  // busy on the virtual clock, so that the sound is the same at every pace.
  uint64_t SoundMs() { return Ticks() - busyMs_; }
  bool EndAsked() {
    return closeTaken_ || interrupted.load(std::memory_order_relaxed) || host_.Closed();
  }
  void TakeHostEnd();
  [[noreturn]] void ActOnClose();
  uint64_t QuietUntil(uint64_t polls) const;
  void FlushPixelRun();
  void TakeHostKeys();
  void TakeHostKeysNow();
  void DeliverArrived();
  std::optional<Key> HaltUntilLiveKey();
  void TypeKey(const Key& key);
  void TypeScriptItem();
  void RecordTyped(uint64_t poll);
  void OpenOutputs();
  void Shot(const std::string& name);
  void WriteWav();
  // A wait on the host's clock ends early: a Ctrl-Break is coming, or the host ends the run.
  bool WaitEnds() { return breakPending_ || arrivedBreak_ || EndAsked(); }

  Config config_;
  Host& host_;
  bool liveKeyboard_;  // the host's HasLiveKeyboard(), asked once: it does not change
  // The live keyboard's count of arrived keys (KeyArrivals), as the host's
  // keys were last taken; a count that never moves for a host without one.
  // A live keyboard without one has no quiet polls.
  const std::atomic<uint32_t>* arrivals_;
  uint32_t arrivalsSeen_ = 0;
  std::string programName_;
  std::vector<std::string> args_;
  Screen screen_;
  uint32_t pixelRoom_ = kPixelBatch;  // pixel writes left in this batch
  uint64_t pixelsTraced_ = 0;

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
  uint64_t pausedMs_ = 0;   // how long the machine stood paused, on the host's clock
  std::deque<Key> buffer_;  // the BIOS type-ahead buffer: Char and TwoCode keys
  bool breakPending_ = false;
  // untilSlow_ - 1 quiet polls (that need no more than the count) are left
  // before the count reaches quietEnd_, so the polls counted are quietEnd_ -
  // (untilSlow_ - 1). Anything that puts a key or a break in the way ends
  // them (EndQuiet).
  uint64_t quietEnd_ = 0;
  uint64_t untilSlow_ = 1;
  int shotCount_ = 0;
  bool finished_ = false;
  bool closePending_ = false;  // the host's end entered, to act once recorded
  bool closeTaken_ = false;
  int64_t endAskedNs_ = -1;  // on the steady clock, when Service first saw the host's request to end
  UploadPacer pacer_;

  // The processor's pace: cycles since the pace's start (paceStartMs_ on
  // the host's clock), of which pacedMs_ are paced; the next pace at paceAt_.
  Costs costs_;
  uint64_t cycles_ = 0;
  uint64_t paceAt_ = UINT64_MAX;
  uint64_t paceCycles_ = 0;  // cycles between paces
  uint64_t paceStartMs_ = 0;
  uint64_t pacedMs_ = 0;
  uint64_t busyMs_ = 0;      // headless: the virtual clock's time of the processor
  int bank_ = -1;            // mode 38h: the 64 KiB bank the BIOS last wrote in
  uint32_t tone_ = 0;

  std::string startError_;
  bool shotsOn_ = false;  // given up when a shot cannot be written
  int wavFd_ = -1;
  std::vector<std::pair<dev_t, ino_t>> outputFiles_;  // the regular files among the outputs
  // The outputs while the start is not yet committed: trace, WAV, key record, video.
  static constexpr size_t kOutputs = 4, kVideo = 3;
  struct PendingOutput {
    const char* setting = "";
    std::string path;
    int fd = -1;
    std::string made;  // the file this start created, where it did
    bool existed = false;
  };
  PendingOutput pending_[kOutputs];
  std::vector<std::string> madeFolders_;  // by this start
  bool videoTaken_ = false;
  std::unique_ptr<Trace> trace_;
  std::unique_ptr<KeysOut> keysOut_;
  std::unique_ptr<Sound> sound_;

  bool keyHeld_ = false;
  OpenFiles files_;
};

extern Machine* currentMachine;
// The machine of this run.
inline Machine& M() { return *currentMachine; }

}  // namespace pc
