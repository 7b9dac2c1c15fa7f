// The machine's open files: host descriptors with DOS-style write buffering.
// Every end of the program closes them, so what was written reaches the disk.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace pc {

struct OpenFile {
  int fd = -1;
  std::string dosName;
  bool writing = false;
  dev_t dev = 0;                 // the host file it is
  ino_t ino = 0;
  bool failed = false;           // a write failed: nothing more reaches the disk
  std::vector<uint8_t> buffer;   // its first `pending` bytes: written, not yet on disk
  size_t pending = 0;            // (but see OpenFiles::AppendByte)
};

// The file on disk is at every moment an exact prefix of what the program
// wrote: after a failed write nothing later is written, so no byte is ever
// skipped over. The first failure of a file is told on standard error.
class OpenFiles {
 public:
  // who: the program, in messages; driveC: the host folder that is drive C:.
  explicit OpenFiles(std::string who, std::string driveC = {}) : who_(std::move(who)), driveC_(std::move(driveC)) {}
  ~OpenFiles() { CloseAll(); }
  const std::string& driveC() const { return driveC_; }
  // The host files that are the run's outputs (by device and inode), which
  // no program's file may replace.
  void SetOutputs(std::vector<std::pair<dev_t, ino_t>> outputs) { outputs_ = std::move(outputs); }
  // Whether st (of an existing file) is one of them.
  bool IsOutput(const struct stat& st) const {
    for (const auto& [dev, ino] : outputs_)
      if (st.st_dev == dev && st.st_ino == ino) return true;
    return false;
  }
  int Add(int fd, std::string dosName, bool writing);
  // Whether one of them is the host file st, open for writing.
  bool Writes(const struct stat& st) const;
  OpenFile* Get(int handle) {
    return handle >= 0 && static_cast<size_t>(handle) < slots_.size() ? slots_[handle].get() : nullptr;
  }
  bool Write(OpenFile& f, const uint8_t* data, size_t n);
  // The common write of one byte, inline: into the buffer of the file that
  // AllowFast named, while the byte leaves the buffer short of full; false:
  // use Write.
  bool AppendByte(int handle, uint8_t byte) {
    if (handle != fastHandle_ || fastNext_ >= fastLast_) return false;
    *fastNext_++ = byte;
    return true;
  }
  // Lets AppendByte take the one-byte writes of this file (open for writing,
  // not failed, its writes need no trace line) until the next other
  // operation on it.
  void AllowFast(int handle);
  bool Flush(OpenFile& f);
  // Writes what every open file holds in its buffer to the disk (the files stay open).
  void FlushAll();
  bool Close(int handle);
  void CloseAll();
  // Tells on standard error, once per file (key: its host path, which names
  // that differ only in case share), that a file the program opened to read
  // is not there: the DOS name and the host folder that is drive C: (none
  // for a host path).
  void TellMissing(const std::string& key, const std::string& dosName, const std::string& driveFolder);
  // Where what TellMissing says goes as well (the line without the
  // program's name): the machine's host, whose window shows it.
  void TellAlso(std::function<void(const std::string&)> tell) { tellAlso_ = std::move(tell); }
  // Tells on standard error, once per DOS name, that a file the program
  // created could not be made, and why.
  void TellNotCreated(const std::string& dosName, const std::string& why);

 private:
  static constexpr size_t kBufferSize = 64 * 1024;
  std::string who_;
  std::string driveC_;
  std::vector<std::pair<dev_t, ino_t>> outputs_;
  std::vector<std::unique_ptr<OpenFile>> slots_;
  std::set<std::string> toldMissing_, toldNotCreated_;
  std::function<void(const std::string&)> tellAlso_;
  // AppendByte's file: while there is one, its bytes pending end at
  // fastNext_, not at its `pending`, which EndFast brings up to date.
  void EndFast();
  int fastHandle_ = -1;  // -1: none
  OpenFile* fast_ = nullptr;
  uint8_t* fastNext_ = nullptr;  // where its next byte goes
  uint8_t* fastLast_ = nullptr;  // the buffer's last place: the byte that fills it takes Write
};

extern OpenFiles* currentFiles;
// The open files of this run's machine.
inline OpenFiles& TheFiles() { return *currentFiles; }

// Where entry (an entry of a folder inside root, a real path) leads,
// following symbolic links while they stay inside root: the real path of
// what exists, or the place where a missing file would be made. Nothing when
// a link leads outside, or nowhere that can be known.
std::optional<std::string> FollowInside(const std::string& root, std::string entry);
// The real path of an existing path; empty when there is none.
std::string RealPath(const std::string& path);

// How CreateFile treats the file it finds.
struct CreateRules {
  // Exclusive: none but this run writes it. Its lock (advisory, on the host
  // file, released when the descriptor closes) is taken before the file is
  // emptied, and a file another run holds is refused at once (EBUSY).
  bool exclusive = false;
  std::function<bool(const struct stat&)> refused;  // a file never to be written (EACCES)
  std::function<bool(const struct stat&)> ours;     // already open for writing by this run: no lock needed
};
// Opens path as an emptied or new regular file to write, as DOS creates a
// file (flags added to O_WRONLY | O_CREAT: O_NOFOLLOW, O_CLOEXEC and the
// like; O_NONBLOCK is always added, and taken off the descriptor). Anything
// but a regular file is refused (EACCES), never waited on; a file with other
// names (hard links) is replaced by a new one, so that they keep their
// bytes. -1 and errno on failure, with nothing changed.
int CreateFile(const std::string& path, int flags, const CreateRules& rules);

}  // namespace pc
