// The seam between the stand-in PC and the machine it runs on: a headless
// host for scripts and tests, or a window. Nothing above the PC sees it.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "pc/config.h"
#include "pc/key.h"
#include "pc/screen.h"

namespace pc {

class Recorder;

class Host {
 public:
  virtual ~Host() = default;
  // The screen may have changed; show it (the window rate-limits to its frame rate).
  // Called often from the program's thread: must be cheap when nothing is due.
  virtual void Present(const Screen& screen) = 0;
  // Milliseconds on the run's clock (virtual when headless).
  virtual uint64_t Ticks() = 0;
  // Let time pass: headless advances the virtual clock, a window really waits.
  virtual void Sleep(uint32_t ms) = 0;
  // The next key from the live keyboard, if one was typed.
  virtual bool NextKey(Key& key) = 0;
  // A live keyboard's count of the keys that arrived for NextKey and of the
  // host's request to end (it moves on once NextKey can give the key, or
  // Closed is true), or null. With one, the machine asks NextKey and Closed
  // only at the polls after the count moved (and at its services), not at
  // every poll; without one, every poll of a live keyboard asks.
  virtual const std::atomic<uint32_t>* KeyArrivals() const { return nullptr; }
  // The speaker: a square wave of hz, 0 for silence.
  virtual void Tone(uint32_t hz) = 0;
  virtual void Title(const std::string& title) = 0;
  // True once the window was closed: the program must end (exit code 255).
  virtual bool Closed() = 0;
  // True when a live keyboard types at any time and can answer a wait that
  // the key script cannot; the machine then also lets delays and colour
  // uploads take their time on this host's clock.
  virtual bool HasLiveKeyboard() const = 0;
  // True when time passing shows (a window, a video): colour-register
  // uploads then take their time, so that palette animations play.
  virtual bool ShowsTime() const { return HasLiveKeyboard(); }
  // The key script types a key at a wait (a video holds the picture a moment).
  virtual void ScriptKeyAtWait() {}
  // The run has ended, after its last Present: finish what the host records.
  virtual void End() {}
  // Records the run into video (PC_VIDEO, named name), on this host's clock:
  // takes it and returns true, or leaves it and returns false where the host
  // cannot record. Called once, before the program starts.
  virtual bool RecordRun(std::unique_ptr<Recorder>& video, const std::string& name) {
    (void)video;
    (void)name;
    return false;
  }
  // The program starts to wait for a key with none pending (the moment a
  // shot is taken); screen is what it shows then. A web page shows it at once.
  virtual void WaitsForKey(const Screen&) {}
  // The record of the run's keys grew by text (key-script syntax): a web
  // page keeps it for the link that replays the run.
  virtual void KeysRecorded(const std::string&) {}
  // True (once per request) when the host asks for what the program wrote
  // to its open files to be on the host's disk now (a web page about to be
  // put away saves drive C:); the machine writes it out at its next service
  // and answers with FilesWritten.
  virtual bool WantsFilesWritten() { return false; }
  virtual void FilesWritten() {}
  // The processor's pace (PC_SPEED), at the start and at every change: a
  // window says it in its title.
  virtual void PaceIs(Speed) {}
  // True (once per request) when the person asked for another pace (a
  // window's keys): the machine runs at speed from its next service on. The
  // pace changes the run's timing only, never what the program computes.
  virtual bool PaceAsked(Speed& speed) {
    (void)speed;
    return false;
  }
  // The machine halts on Pause (true) and goes on (false).
  virtual void Paused(bool) {}
  // A line the run also writes on standard error that a person at a window
  // should see (a file the program looked for is not there).
  virtual void Notice(const std::string&) {}
};

// programName: the name under which a recording's failure is told.
std::unique_ptr<Host> MakeHeadlessHost(const std::string& programName = {});
// Opens the window; on failure returns null and sets error to one line.
// help: the program's help text, whose keys the window can show.
std::unique_ptr<Host> MakeWindowHost(const std::string& title, const Config& config, std::string& error,
                                     const char* help = nullptr);
// True when a graphical display can be opened here; else why sets why not,
// in a few words.
bool WindowAvailable(std::string& why);

}  // namespace pc
