// Reading files whole, writing them without leaving half-written ones, the
// picture file layouts, and the progress bar.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <csignal>
#include <pthread.h>

#include "quarvel/quarvel.h"

namespace quarvel {

namespace {

std::string Reason() { return std::strerror(errno); }

// The names quarvel has made and not yet finished: temporary files being
// written, and new output names held by an empty file until their file is
// renamed onto them. A signal that ends quarvel removes them (unlink is safe in
// a signal handler). Signals are held off while the list changes.
constexpr int kMaxTemporaries = 8;
char temporaries[kMaxTemporaries][PATH_MAX];
volatile sig_atomic_t temporaryCount = 0;

class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

// Makes name (a mkstemp pattern when temporary, else a new name that must not
// exist yet) and lists it as one step; the open descriptor, or -1 with errno.
int MakeListed(std::string& name, bool temporary) {
  SignalsHeld held;
  if (temporaryCount >= kMaxTemporaries || name.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = temporary ? mkstemp(name.data()) : open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    std::memcpy(temporaries[temporaryCount], name.c_str(), name.size() + 1);
    temporaryCount = temporaryCount + 1;
  }
  return fd;
}

void Unregister(const std::string& tmp) {
  SignalsHeld held;
  for (int i = 0; i < temporaryCount; ++i) {
    if (tmp == temporaries[i]) {
      std::memcpy(temporaries[i], temporaries[temporaryCount - 1], PATH_MAX);
      temporaryCount = temporaryCount - 1;
      return;
    }
  }
}

void RemoveTemporary(const std::string& tmp) {
  unlink(tmp.c_str());
  Unregister(tmp);
}

void OnEndSignal(int sig) {
  for (int i = 0; i < temporaryCount; ++i) unlink(temporaries[i]);
  signal(sig, SIG_DFL);
  raise(sig);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes bytes to a new temporary file in the folder of path (a short name,
// whatever the length of path's own); returns its name.
std::string WriteTemporary(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string tmp = FolderOf(path) + "/.quarvel-XXXXXX";
  const int fd = MakeListed(tmp, true);
  if (fd < 0) throw Error("cannot write " + path + ": " + Reason());
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = n < 0 ? Reason() : "nothing written";
      close(fd);
      RemoveTemporary(tmp);
      throw Error("cannot write " + path + ": " + why);
    }
    done += static_cast<size_t>(n);
  }
  // mkstemp makes the file private. A file that replaces another keeps that
  // one's rights (and its group, where quarvel may give it); a new one gets
  // the usual rights under the umask.
  struct stat old {};
  if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    const int regrouped = fchown(fd, static_cast<uid_t>(-1), old.st_gid);  // refused for a group not the user's
    static_cast<void>(regrouped);
    fchmod(fd, old.st_mode & 0777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  if (close(fd) != 0) {
    const std::string why = Reason();
    RemoveTemporary(tmp);
    throw Error("cannot write " + path + ": " + why);
  }
  return tmp;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

}  // namespace

void TakeEndSignals() {
  static_assert(kMaxTemporaries >= 2, "render and slides write two files at once");
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigfillset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  // A file larger than the user's limit (ulimit -f) is a write that fails,
  // told and cleaned up as any other, not a signal that ends quarvel.
  signal(SIGXFSZ, SIG_IGN);
}

std::string OutputTarget(const std::string& path) {
  struct stat st {};
  std::string target = path;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A link is written through: the file it names is the one replaced.
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr)
      throw Error("cannot write " + path + ": a link to nothing (" + Reason() + ")");
    target = real;
  }
  if (stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw Error("cannot write " + path + ": " + KindOf(st.st_mode) + ", not replaced");
  } else if (errno != ENOENT) {
    throw Error("cannot write " + path + ": " + Reason());
  }
  return target;
}

void CheckOutputs(const std::vector<std::pair<std::string, std::string>>& outputs,
                  const std::vector<std::pair<std::string, std::string>>& inputs) {
  std::vector<std::string> targets;
  for (const auto& [option, path] : outputs) targets.push_back(OutputTarget(path));
  // An output on an input would replace what the command reads.
  for (const auto& [what, path] : inputs) {
    struct stat in {}, out {};
    if (stat(path.c_str(), &in) != 0) continue;  // its read tells why
    for (size_t i = 0; i < targets.size(); ++i)
      if (stat(targets[i].c_str(), &out) == 0 && out.st_dev == in.st_dev && out.st_ino == in.st_ino)
        throw UsageError(what + " and " + outputs[i].first + " both name the file " + outputs[i].second);
  }
  for (size_t i = 0; i < targets.size(); ++i) {
    for (size_t j = i + 1; j < targets.size(); ++j) {
      struct stat a {}, b {};
      const bool ea = stat(targets[i].c_str(), &a) == 0, eb = stat(targets[j].c_str(), &b) == 0;
      bool same = ea && eb ? a.st_dev == b.st_dev && a.st_ino == b.st_ino : false;
      if (!ea && !eb) {
        char ra[PATH_MAX], rb[PATH_MAX];
        const auto base = [](const std::string& p) { return p.substr(p.find_last_of('/') + 1); };
        same = realpath(FolderOf(targets[i]).c_str(), ra) && realpath(FolderOf(targets[j]).c_str(), rb) &&
               std::strcmp(ra, rb) == 0 && base(targets[i]) == base(targets[j]);
      }
      if (same)
        throw UsageError(outputs[i].first + " and " + outputs[j].first + " both name the file " + outputs[j].second);
    }
  }
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxBytes) {
  // Never waits on a FIFO or a device: only a regular file is read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw Error("cannot read " + path + ": " + Reason());
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw Error("cannot read " + path + ": not a regular file");
  }
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size > maxBytes) {
    close(fd);
    throw Error(path + ": too large (" + std::to_string(size) + " bytes; at most " + std::to_string(maxBytes) + ")");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = n < 0 ? Reason() : "short read";
      close(fd);
      throw Error("cannot read " + path + ": " + why);
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  return bytes;
}

uint64_t FileSize(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw Error("cannot read " + path + ": " + Reason());
  if (!S_ISREG(st.st_mode)) throw Error("cannot read " + path + ": not a regular file");
  return static_cast<uint64_t>(st.st_size);
}

void WriteFilesAtomically(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
  std::vector<std::string> targets, temps, held;  // held: the new names made empty, "" where the file was there
  for (const auto& file : files) targets.push_back(OutputTarget(file.first));
  const auto removeFrom = [&](size_t first) {
    for (size_t k = first; k < temps.size(); ++k) RemoveTemporary(temps[k]);
    for (size_t k = first; k < held.size(); ++k)
      if (!held[k].empty()) RemoveTemporary(held[k]);
  };
  try {
    for (size_t i = 0; i < files.size(); ++i) temps.push_back(WriteTemporary(targets[i], files[i].second));
    // Each new name is made, empty, and then every output is known by its
    // device and inode: two names of one file (a folder mounted twice, a disk
    // that ignores case) are one file only once there is one.
    std::vector<struct stat> ids(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
      held.emplace_back();
      if (stat(targets[i].c_str(), &ids[i]) == 0) continue;
      if (errno != ENOENT) throw Error("cannot write " + files[i].first + ": " + Reason());
      std::string name = targets[i];
      const int fd = MakeListed(name, false);
      if (fd >= 0) {
        held[i] = name;
        const bool known = fstat(fd, &ids[i]) == 0;
        close(fd);
        if (!known) throw Error("cannot write " + files[i].first + ": " + Reason());
      } else if (errno != EEXIST || stat(targets[i].c_str(), &ids[i]) != 0) {
        throw Error("cannot write " + files[i].first + ": " + Reason());
      }
    }
    for (size_t i = 0; i < files.size(); ++i)
      for (size_t j = i + 1; j < files.size(); ++j)
        if (ids[i].st_dev == ids[j].st_dev && ids[i].st_ino == ids[j].st_ino)
          throw UsageError(files[i].first + " and " + files[j].first + " both name the file " + files[j].first);
  } catch (...) {
    removeFrom(0);
    throw;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    // Renamed and taken off the list as one step: once the file is there,
    // no signal removes its name.
    SignalsHeld signalsHeld;
    if (rename(temps[i].c_str(), targets[i].c_str()) != 0) {
      const std::string why = Reason();
      removeFrom(i);
      throw Error("cannot write " + files[i].first + ": " + why);
    }
    Unregister(temps[i]);
    if (!held[i].empty()) Unregister(held[i]);
  }
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFilesAtomically({{path, bytes}});
}

std::vector<uint8_t> PictureFileBytes(const Picture& picture) {
  std::vector<uint8_t> bytes(picture.palette.begin(), picture.palette.end());
  bytes.insert(bytes.end(), picture.pixels.begin(), picture.pixels.end());
  return bytes;
}

Picture ReadPictureFile(const std::string& path) {
  // The size first: a file of any other size is never read.
  const uint64_t size = FileSize(path);
  const std::vector<uint8_t> bytes = size == kPictureFileBytes ? ReadWholeFile(path, kPictureFileBytes) : std::vector<uint8_t>();
  if (bytes.size() != kPictureFileBytes)
    throw Error(path + ": " + std::to_string(size) + " bytes, not a picture file (" +
                std::to_string(kPictureFileBytes) + " bytes: palette and 1024 x 768 pixels)");
  Picture p;
  std::memcpy(p.palette.data(), bytes.data(), kPaletteBytes);
  std::memcpy(p.pixels.data(), bytes.data() + kPaletteBytes, kPixelBlockBytes);
  return p;
}

Progress::Progress(std::string label) : label_(std::move(label)), shown_(isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
  if (shown_ && last_ >= 0) std::fputs("\n", stderr);
}

void Progress::Update(double fraction) {
  if (!shown_) return;
  const int percent = static_cast<int>(fraction * 100);
  if (percent == last_) return;
  last_ = percent;
  constexpr int kWidth = 30;
  const int filled = percent * kWidth / 100;
  std::fprintf(stderr, "\r%s [%s%s] %3d%%", label_.c_str(), std::string(static_cast<size_t>(filled), '#').c_str(),
               std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), percent);
  std::fflush(stderr);
}

}  // namespace quarvel
