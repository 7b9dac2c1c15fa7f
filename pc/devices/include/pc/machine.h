// The stand-in PC: its devices over one host. One machine exists per run;
// it owns the devices, wires each to the few others it needs, and serves
// the host's requests between the program's steps. The libraries above
// reach a device through its own header (TheVideo(), TheKeyboard(), ...);
// the launcher and tests reach the machine through M().
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/config.h"
#include "pc/files.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/pacer.h"
#include "pc/program_end.h"
#include "pc/service.h"
#include "pc/shots.h"
#include "pc/speaker.h"
#include "pc/tracer.h"
#include "pc/video.h"

namespace pc {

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

  Tracer& tracer() { return tracer_; }
  Pacer& pacer() { return pacer_; }
  Video& video() { return video_; }
  Speaker& speaker() { return speaker_; }
  OpenFiles& files() { return files_; }
  Keyboard& keyboard() { return keyboard_; }

  // What the run writes to, from the launcher, which opened it before the
  // start (a machine without: none). The run's trace starts here.
  void Attach(RunSinks sinks);

  // Ends the run: exit chain already done by the run time. Writes the end shot,
  // the WAV and the trace's last line. Safe to call once.
  void Finish(int code);

 private:
  // The service the devices ask for (pc/service.h).
  void Serve() override;
  void Show() override { host_.Present(video_.screen()); }
  void TakeHostKeys() override { keyboard_.TakeHostKeys(); }
  size_t KeysWaiting() const override { return keyboard_.KeysWaiting(); }
  bool WaitEnds() override { return keyboard_.WaitEnds(); }
  bool EndAsked() override { return keyboard_.EndAsked(); }

  Config config_;
  Host& host_;
  std::string programName_;
  std::vector<std::string> args_;
  // Each device gets the few others it needs at construction, all made
  // before it; the service they are given is the machine's, which reaches
  // the keyboard only once the machine runs.
  Tracer tracer_;
  Pacer pacer_;
  Video video_;
  Speaker speaker_;
  OpenFiles files_;
  Shots shots_;
  Keyboard keyboard_;
  bool finished_ = false;
};

extern Machine* currentMachine;
// The machine of this run.
inline Machine& M() { return *currentMachine; }

}  // namespace pc
