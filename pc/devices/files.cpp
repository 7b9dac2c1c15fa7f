#include "pc/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "pc/io.h"
#include "pc/printable.h"

namespace pc {

OpenFiles* currentFiles = nullptr;

int OpenFiles::Add(int fd, std::string dosName, bool writing) {
  auto f = std::make_unique<OpenFile>();
  f->fd = fd;
  f->dosName = std::move(dosName);
  f->writing = writing;
  if (struct stat st; ::fstat(fd, &st) == 0) {
    f->dev = st.st_dev;
    f->ino = st.st_ino;
  }
  if (writing) f->buffer.resize(kBufferSize);
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i]) {
      slots_[i] = std::move(f);
      return static_cast<int>(i);
    }
  }
  slots_.push_back(std::move(f));
  return static_cast<int>(slots_.size() - 1);
}

bool OpenFiles::Writes(const struct stat& st) const {
  for (const auto& f : slots_)
    if (f && f->writing && f->dev == st.st_dev && f->ino == st.st_ino) return true;
  return false;
}

void OpenFiles::TellNotCreated(const std::string& dosName, const std::string& why) {
  if (!toldNotCreated_.insert(dosName).second) return;
  std::cerr << who_ << ": " << Printable(dosName) << ": cannot create (" << why << "); the program goes on without it\n";
}

void OpenFiles::TellMissing(const std::string& key, const std::string& dosName, const std::string& driveFolder) {
  if (!toldMissing_.insert(key).second) return;
  std::string line = dosName + ": no such file";
  if (!driveFolder.empty()) line += " on drive C: (the folder " + driveFolder + ")";
  // The name is the program's and the folder a setting: neither reaches the terminal as a control.
  std::cerr << who_ << ": " << Printable(line) << "\n";
  if (tellAlso_) tellAlso_(line);
}

void OpenFiles::AllowFast(int handle) {
  OpenFile* f = Get(handle);
  if (!f || !f->writing || f->failed || f == fast_) return;
  EndFast();
  fastHandle_ = handle;
  fast_ = f;
  fastNext_ = f->buffer.data() + f->pending;
  fastLast_ = f->buffer.data() + kBufferSize - 1;
}

void OpenFiles::EndFast() {
  if (!fast_) return;
  fast_->pending = static_cast<size_t>(fastNext_ - fast_->buffer.data());
  fastHandle_ = -1;
  fast_ = nullptr;
  fastNext_ = fastLast_ = nullptr;
}

bool OpenFiles::Write(OpenFile& f, const uint8_t* data, size_t n) {
  if (&f == fast_) EndFast();
  if (f.failed) return false;
  // The buffer grows for a write that does not fit, so that it reaches the
  // disk whole, with what came before it.
  if (f.pending + n > f.buffer.size()) f.buffer.resize(f.pending + n);
  if (n) std::memcpy(f.buffer.data() + f.pending, data, n);
  f.pending += n;
  return f.pending < kBufferSize || Flush(f);
}

bool OpenFiles::Flush(OpenFile& f) {
  if (&f == fast_) EndFast();
  if (!f.failed && f.pending) {
    int err = 0;
    io::WriteAll(f.fd, f.buffer.data(), f.pending, err);
    if (err) {
      f.failed = true;
      std::cerr << who_ << ": " << f.dosName << ": cannot write (" << std::strerror(err)
                << "); the file keeps what was written before\n";
    }
  }
  f.pending = 0;
  return !f.failed;
}

bool OpenFiles::Close(int handle) {
  OpenFile* f = Get(handle);
  if (!f) return false;
  if (f == fast_) EndFast();
  bool ok = !f->writing || Flush(*f);
  if (io::Close(f->fd) != 0) ok = false;
  slots_[handle].reset();
  return ok;
}

void OpenFiles::FlushAll() {
  for (auto& slot : slots_)
    if (slot && slot->writing) Flush(*slot);
}

void OpenFiles::CloseAll() {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i]) Close(static_cast<int>(i));
}

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

namespace {

bool Inside(const std::string& root, const std::string& path) {
  if (path.empty()) return false;
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

std::string Folder(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// An advisory write lock on the whole host file, held by this open file
// (not the process: two runs in one process exclude each other too); false
// when another holds one. A disk that keeps no locks excludes nothing.
bool LockForWriting(int fd) {
#ifdef __EMSCRIPTEN__
  (void)fd;
  return true;  // the page's drive is its own: no other run shares it
#else
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  return errno != EAGAIN && errno != EACCES;
#endif
}

}  // namespace

std::optional<std::string> FollowInside(const std::string& root, std::string entry) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(entry.c_str(), &st) != 0) return entry;  // missing: made here when created
    if (::stat(entry.c_str(), &st) == 0) {
      std::string real = RealPath(entry);
      if (!Inside(root, real)) return std::nullopt;
      return real;
    }
    // A link to nothing (yet): where it points must be inside too.
    char target[PATH_MAX];
    ssize_t n = ::readlink(entry.c_str(), target, sizeof target - 1);
    if (n <= 0) return std::nullopt;
    target[n] = '\0';
    std::string next = target[0] == '/' ? std::string(target) : Folder(entry) + "/" + target;
    std::string folder = RealPath(Folder(next));
    if (!Inside(root, folder)) return std::nullopt;
    entry = (folder == "/" ? "" : folder) + "/" + next.substr(next.find_last_of('/') + 1);
  }
  return std::nullopt;  // a loop of links
}

int CreateFile(const std::string& path, int flags, const CreateRules& rules) {
  // Opened without emptying it, so that a file another run writes keeps its
  // bytes; emptied once it is ours.
  for (int tries = 0; tries < 8; ++tries) {
    const int fd = io::Open(path, O_WRONLY | O_CREAT | O_NONBLOCK | flags, 0666);
    if (fd < 0) return -1;
    const auto fail = [fd](int err) {
      io::Close(fd);
      errno = err;
      return -1;
    };
    struct stat st, named;
    if (::fstat(fd, &st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode) || (rules.refused && rules.refused(st))) return fail(EACCES);
    if (rules.exclusive && !(rules.ours && rules.ours(st)) && !LockForWriting(fd)) return fail(EBUSY);
    // The name may stand for another file by now (another run replaced a
    // linked one): that one is opened instead.
    if (::stat(path.c_str(), &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino) {
      io::Close(fd);
      continue;
    }
    struct stat entry;
    if (named.st_nlink > 1 && ::lstat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode)) {
      // Its other names keep their bytes: this name becomes a new file (a
      // host path's link is written through, as it always was).
      if (::unlink(path.c_str()) != 0) return fail(errno);
      io::Close(fd);
      continue;
    }
    if (::ftruncate(fd, 0) != 0) return fail(errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  errno = EBUSY;
  return -1;
}

}  // namespace pc
