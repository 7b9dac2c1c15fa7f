// The machine's open files: host descriptors with DOS-style write buffering.
// Every end of the program closes them, so what was written reaches the disk.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc {

struct OpenFile {
  int fd = -1;
  std::string dosName;
  bool writing = false;
  std::vector<uint8_t> pending;  // written, not yet on disk
};

class OpenFiles {
 public:
  ~OpenFiles() { CloseAll(); }
  int Add(int fd, std::string dosName, bool writing);
  OpenFile* Get(int handle) {
    return handle >= 0 && static_cast<size_t>(handle) < slots_.size() ? slots_[handle].get() : nullptr;
  }
  bool Write(OpenFile& f, const uint8_t* data, size_t n);
  bool Flush(OpenFile& f);
  bool Close(int handle);
  void CloseAll();

 private:
  static constexpr size_t kBufferSize = 64 * 1024;
  std::vector<std::unique_ptr<OpenFile>> slots_;
};

}  // namespace pc
