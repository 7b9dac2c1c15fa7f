#include "pc/trace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "pc/io.h"

namespace pc {

Trace::Trace(int fd, std::string path, std::string who)
    : fd_(fd), path_(std::move(path)), who_(std::move(who)) {
  buffer_.reserve(kBufferSize + 256);
}

void Trace::Line(const std::string& line) {
  if (line == last_) {
    ++repeats_;
    return;
  }
  Emit();
  last_ = line;
  repeats_ = 1;
}

void Trace::Emit() {
  if (fd_ < 0 || last_.empty()) return;
  if (last_ == kPixels) {
    buffer_ += "pixels " + std::to_string(repeats_);
  } else {
    buffer_ += last_;
    if (repeats_ > 1) buffer_ += " (x" + std::to_string(repeats_) + ")";
  }
  buffer_ += '\n';
  last_.clear();
  repeats_ = 0;
  if (buffer_.size() >= kBufferSize) Flush();
}

void Trace::Flush() {
  if (fd_ < 0 || buffer_.empty()) return;
  int err = 0;
  const size_t landed = io::WriteAll(fd_, buffer_.data(), buffer_.size(), err);
  onDisk_ += landed;
  if (err == 0) {
    buffer_.clear();
    return;
  }
  // Given up: a line cut off by the failure is taken back where the file allows.
  uint64_t whole = onDisk_ - landed;
  if (landed > 0) {
    const size_t lineEnd = buffer_.rfind('\n', landed - 1);
    if (lineEnd != std::string::npos) whole += lineEnd + 1;
  }
  struct stat st;
  if (whole != onDisk_ && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
    (void)::ftruncate(fd_, static_cast<off_t>(whole));
  std::cerr << who_ << ": PC_TRACE: cannot write \"" << path_ << "\" (" << std::strerror(err)
            << "); the trace ends here\n";
  io::Close(fd_);
  fd_ = -1;
  buffer_.clear();
}

void Trace::Close() {
  Emit();
  Flush();
  if (fd_ >= 0) {
    io::Close(fd_);
    fd_ = -1;
  }
}

}  // namespace pc
