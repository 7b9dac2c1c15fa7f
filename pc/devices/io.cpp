#include "pc/io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

namespace pc::io {

namespace {

struct Struck {
  Fault fault;
  uint64_t written = 0;
  bool fired = false;
};

// Faults are a test's setting for the whole process; with none in force the
// writes go straight to the host.
std::vector<Fault>& Faults() {
  static std::vector<Fault> faults;
  return faults;
}
std::map<int, Struck>& StruckFiles() {
  static std::map<int, Struck> files;
  return files;
}

}  // namespace

void SetFaults(std::vector<Fault> faults) {
  Faults() = std::move(faults);
  StruckFiles().clear();
}

int Open(const std::string& path, int flags, mode_t mode) {
  for (const auto& f : Faults()) {
    if (f.kind == Fault::ReadOnly && f.path == path && (flags & O_ACCMODE) != O_RDONLY) {
      errno = EROFS;
      return -1;
    }
  }
  int fd = ::open(path.c_str(), flags, mode);
  if (fd >= 0 && !Faults().empty()) {
    StruckFiles().erase(fd);
    for (const auto& f : Faults())
      if (f.path == path) StruckFiles()[fd] = Struck{f};
  }
  return fd;
}

int Close(int fd) {
  if (!Faults().empty()) StruckFiles().erase(fd);
  return ::close(fd);
}

ssize_t Write(int fd, const void* data, size_t n) {
  if (Faults().empty()) return ::write(fd, data, n);
  auto it = StruckFiles().find(fd);
  if (it == StruckFiles().end()) return ::write(fd, data, n);
  Struck& s = it->second;
  const uint64_t at = s.fault.at;
  switch (s.fault.kind) {
    case Fault::FailOnce:
      if (!s.fired && s.written + n > at) {
        s.fired = true;
        errno = ENOSPC;
        return -1;
      }
      break;
    case Fault::FullAt:
    case Fault::ClosedAt:
      if (s.written >= at) {
        errno = s.fault.kind == Fault::FullAt ? ENOSPC : EPIPE;
        return -1;
      }
      n = static_cast<size_t>(std::min<uint64_t>(n, at - s.written));
      break;
    case Fault::ReadOnly:
      break;
  }
  ssize_t w = ::write(fd, data, n);
  if (w > 0) s.written += static_cast<uint64_t>(w);
  return w;
}

size_t WriteAll(int fd, const void* data, size_t n, int& err) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  err = 0;
  while (done < n) {
    ssize_t w = Write(fd, p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      err = w < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(w);
  }
  return done;
}

ssize_t PWrite(int fd, const void* data, size_t n, off_t at) {
  if (!Faults().empty()) {
    auto it = StruckFiles().find(fd);
    if (it != StruckFiles().end() && it->second.fault.kind == Fault::ClosedAt) {
      errno = ESPIPE;
      return -1;
    }
  }
  return ::pwrite(fd, data, n, at);
}

}  // namespace pc::io
