// The trace: one line per event; identical lines in a row are merged into
// one with a count, and a run of pixel writes is one line with its count.
// Lines reach the file whole: what is on disk always ends with a line end.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

class Trace {
 public:
  // Writes to fd (which it closes); failures are reported on standard error
  // as "who: PC_TRACE: ...", once, and end the trace.
  Trace(int fd, std::string path, std::string who);
  ~Trace() { Close(); }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  void Line(const std::string& line);
  void Pixels(uint64_t n) {
    if (n == 0) return;
    if (last_ != kPixels) Emit(), last_ = kPixels, repeats_ = 0;
    repeats_ += n;
  }
  void Close();
  // Drops what is buffered and lets go of the file unwritten (a refused start).
  void Abandon() {
    fd_ = -1;
    buffer_.clear();
    last_.clear();
  }

 private:
  static constexpr const char* kPixels = "\x01pixels";
  static constexpr size_t kBufferSize = 64 * 1024;
  void Emit();
  void Flush();
  int fd_;
  std::string path_;
  std::string who_;
  std::string buffer_;   // whole lines not yet written
  uint64_t onDisk_ = 0;  // bytes written so far
  std::string last_;
  uint64_t repeats_ = 0;
};

}  // namespace pc
