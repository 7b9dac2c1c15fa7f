// The run's output files: the trace, the WAV, the record of keys, the video
// and the shot folder. All are opened before anything of the program runs,
// so that a start that cannot write one is refused with nothing made or
// emptied; the machine's devices get what they write to only once the start
// is committed.
#pragma once
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "pc/config.h"
#include "pc/machine.h"

namespace pc {

class Trace;
class KeysOut;

class OutputFiles {
 public:
  // Opens the outputs that config names (who: the program, in messages).
  // Nothing is made or emptied before every one is open: pipes and devices
  // first (they may refuse: a pipe without a reader), then the files (those
  // there left as they are), the shot folder. When one cannot be, the start
  // is refused (startError) and what was made is taken back.
  OutputFiles(const Config& config, std::string who);
  ~OutputFiles();
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;

  // Whether the run can start: its outputs opened. When not, a one-line
  // reason naming the setting, and nothing of the program may run.
  const std::string& startError() const { return startError_; }
  // Before the start is committed: the setting of the output (trace, sound,
  // key record, video) that is the file st (by device and inode); null: none.
  const char* OutputOn(const struct stat& st) const;
  // The start after the outputs are open: the video's descriptor for its
  // recorder (-1: none; the caller's from then on), then either Commit (the
  // files that were there are emptied: the run goes on) or RefuseStart (what
  // this start made is taken back, and startError says why). Nothing is
  // written to an output before one of them.
  int TakeVideo();
  void Commit();
  void RefuseStart(const std::string& line);
  // After Commit: what the devices write to, for Machine::Attach. They stay
  // this object's, which must outlive the machine's run.
  RunSinks Sinks();

 private:
  void Open();
  const Config& config_;
  std::string who_;
  std::string startError_;
  // The outputs while the start is not yet committed: trace, WAV, key record, video.
  static constexpr size_t kOutputs = 4, kVideo = 3;
  struct Pending {
    const char* setting = "";
    std::string path;
    int fd = -1;
    std::string made;  // the file this start created, where it did
    bool existed = false;
  };
  Pending pending_[kOutputs];
  std::vector<std::string> madeFolders_;  // by this start
  bool videoTaken_ = false;
  bool shotsOn_ = false;
  int wavFd_ = -1;
  std::vector<std::pair<dev_t, ino_t>> outputFiles_;  // the regular files among the outputs
  std::unique_ptr<Trace> trace_;
  std::unique_ptr<KeysOut> keysOut_;
};

}  // namespace pc
