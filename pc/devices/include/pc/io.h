// The machine's writes to the host's files: the program's files, the trace
// and the WAV all go through here, so that tests can make the host fail on
// purpose (a write that fails once, a disk that fills, a pipe whose reader
// goes away) without touching the host.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pc::io {

int Open(const std::string& path, int flags, mode_t mode = 0);
int Close(int fd);
// As write(2): a short count, or -1 with errno.
ssize_t Write(int fd, const void* data, size_t n);
// Writes all of data, going on after short counts and EINTR; returns how
// many bytes landed, and on a failure sets err to its errno.
size_t WriteAll(int fd, const void* data, size_t n, int& err);
// As pwrite(2), for rewriting what already landed (a WAV header).
ssize_t PWrite(int fd, const void* data, size_t n, off_t at);

// A fault a test asks for; it strikes writes to the file opened as path.
struct Fault {
  enum Kind : uint8_t {
    FailOnce,  // the first write that reaches byte `at` fails (no space left); later writes succeed
    FullAt,    // the disk holds `at` bytes of the file: a write past them writes what fits, then fails
    ClosedAt,  // a pipe whose reader leaves after `at` bytes: later writes fail (broken pipe)
    ReadOnly,  // a read-only disk: opening the file to write fails
  };
  std::string path;
  Kind kind = FailOnce;
  uint64_t at = 0;
};
// The faults in force from now on, for files opened from now on (none: the host as it is).
void SetFaults(std::vector<Fault> faults);

}  // namespace pc::io
