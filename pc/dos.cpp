#include "pc/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "pc/files.h"
#include "pc/machine.h"

namespace pc {

int OpenFiles::Add(int fd, std::string dosName, bool writing) {
  auto f = std::make_unique<OpenFile>();
  f->fd = fd;
  f->dosName = std::move(dosName);
  f->writing = writing;
  if (writing) f->pending.reserve(kBufferSize);
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i]) {
      slots_[i] = std::move(f);
      return static_cast<int>(i);
    }
  }
  slots_.push_back(std::move(f));
  return static_cast<int>(slots_.size() - 1);
}

bool OpenFiles::Write(OpenFile& f, const uint8_t* data, size_t n) {
  if (n == 1)
    f.pending.push_back(*data);  // the common record of one byte
  else
    f.pending.insert(f.pending.end(), data, data + n);
  return f.pending.size() < kBufferSize || Flush(f);
}

bool OpenFiles::Flush(OpenFile& f) {
  bool ok = true;
  size_t done = 0;
  while (done < f.pending.size()) {
    ssize_t w = ::write(f.fd, f.pending.data() + done, f.pending.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ok = false;  // the bytes are lost, as on a full disk; later writes are still tried
      break;
    }
    done += static_cast<size_t>(w);
  }
  f.pending.clear();
  return ok;
}

bool OpenFiles::Close(int handle) {
  OpenFile* f = Get(handle);
  if (!f) return false;
  bool ok = !f->writing || Flush(*f);
  if (::close(f->fd) != 0) ok = false;
  slots_[handle].reset();
  return ok;
}

void OpenFiles::CloseAll() {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i]) Close(static_cast<int>(i));
}

}  // namespace pc

namespace dos {

namespace {

// The error IOResult reports next, kept by the machine.
int& LastError() { return pc::M().dosError(); }

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kNotOpen = 103;
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;

// The entry of folder dir whose name matches part case-insensitively; an exact match first.
std::string MatchEntry(const std::string& dir, const std::string& part) {
  struct stat st;
  std::string exact = dir + "/" + part;
  if (::lstat(exact.c_str(), &st) == 0) return part;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return part;
  std::string found = part;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, part.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::optional<std::string> HostPath(std::string_view name) {
  std::string root;
  if (!name.empty() && name.front() == '/') {
    return std::string(name);  // a host path, as given
  }
  if (name.size() >= 2 && name[1] == ':') {
    char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    if (drive != 'c') return std::nullopt;
    name.remove_prefix(2);
  }
  root = pc::M().config().driveC;
  while (root.size() > 1 && root.back() == '/') root.pop_back();

  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= name.size()) {
    size_t j = name.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = name.size();
    std::string part(name.substr(i, j - i));
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();  // never above the drive's root
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  if (parts.empty()) return std::nullopt;  // the root folder is not a file
  std::string path = root;
  for (const auto& p : parts) {
    const std::string entry = MatchEntry(path, p);
    path += '/';
    path += entry;
  }
  return path;
}

void Assign(File& f, std::string_view name) {
  f.name = std::string(name);
  f.handle = -1;
}

static void Open(File& f, uint16_t recSize, bool create) {
  if (f.handle >= 0) Close(f);
  f.recSize = recSize ? recSize : 1;
  auto path = HostPath(f.name);
  int fd = -1;
  int err = kPathNotFound;
  if (path) {
    fd = create ? ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                : ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        err = kAccessDenied;
      }
    } else {
      err = errno == ENOENT ? kFileNotFound : kAccessDenied;
    }
  }
  if (fd >= 0) {
    f.handle = pc::M().files().Add(fd, f.name, create);
    LastError() = 0;
  } else {
    LastError() = err;
  }
  pc::M().TraceEvent("open ", f.name, create ? " create" : " read", " rec ", f.recSize, fd >= 0 ? " -> ok" : " -> fail");
}

void Reset(File& f, uint16_t recSize) { Open(f, recSize, false); }
void Rewrite(File& f, uint16_t recSize) { Open(f, recSize, true); }

void BlockRead(File& f, void* buf, uint16_t count, uint16_t& result) {
  result = 0;
  pc::OpenFile* of = pc::M().files().Get(f.handle);
  if (!of || of->writing) {
    LastError() = kNotOpen;
    pc::M().TraceEvent("read ", f.name, " ", count, " -> 0 (not open)");
    return;
  }
  size_t want = size_t{count} * f.recSize;
  size_t got = 0;
  auto* p = static_cast<uint8_t*>(buf);
  while (got < want) {
    ssize_t r = ::read(of->fd, p + got, want - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r < 0) LastError() = kReadFault;
      break;
    }
    got += static_cast<size_t>(r);
  }
  if (got == want || LastError() != kReadFault) LastError() = 0;
  result = static_cast<uint16_t>(got / f.recSize);
  pc::M().TraceEvent("read ", f.name, " ", count, " -> ", result);
}

void BlockWrite(File& f, const void* buf, uint16_t count) {
  pc::Machine& m = pc::M();
  pc::OpenFile* of = m.files().Get(f.handle);
  if (!of || !of->writing) {
    LastError() = kNotOpen;
    m.TraceEvent("write ", f.name, " ", count, " -> fail (not open)");
    return;
  }
  bool ok = m.files().Write(*of, static_cast<const uint8_t*>(buf), size_t{count} * f.recSize);
  LastError() = ok ? 0 : kWriteFault;
  m.TraceEvent("write ", f.name, " ", count, ok ? "" : " -> fail");
}

void Close(File& f) {
  if (f.handle < 0) {
    LastError() = kNotOpen;
    return;
  }
  bool ok = pc::M().files().Close(f.handle);
  f.handle = -1;
  LastError() = ok ? 0 : kWriteFault;
  pc::M().TraceEvent("close ", f.name, ok ? "" : " -> fail");
}

int IOResult() {
  int e = LastError();
  LastError() = 0;
  return e;
}

}  // namespace dos
