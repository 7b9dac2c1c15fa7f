#include "pc/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "pc/cp437.h"
#include "pc/files.h"
#include "pc/io.h"
#include "pc/outputs.h"
#include "pc/pacer.h"
#include "pc/tracer.h"

namespace dos {

namespace {

// The error IOResult reports next, kept in the PC's memory.
int& LastError() { return pc::Mem().dosError; }

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kNotOpen = 103;
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;

std::u32string Chars(std::string_view s) { return pc::DosNameChars(s); }
std::u32string Folded(std::string_view s) { return pc::FoldedDosName(s); }

// A part as a host name: kept as it is when UTF-8, else its characters in UTF-8.
std::string HostName(std::string_view part) {
  std::string out;
  for (char32_t c : Chars(part)) out += pc::Utf8(c);
  return out;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of folder dir that part names: an exact match first, else one
// that matches case-insensitively, else the part as a new name.
std::string MatchEntry(const std::string& dir, const std::string& part) {
  const std::string name = HostName(part);
  if (Exists(dir + "/" + name)) return name;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return name;
  const std::u32string want = Folded(part);
  std::string found = name;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (Folded(e->d_name) == want) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

std::string Real(const std::string& path) { return pc::RealPath(path); }

enum class Where { Found, NoDrive, Outside };

Where Resolve(std::string_view name, std::string& path, const std::string& driveC) {
  if (!name.empty() && name.front() == '/') {
    path = std::string(name);  // a host path, as given
    return Where::Found;
  }
  if (name.size() >= 2 && name[1] == ':') {
    char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    if (drive != 'c') return Where::NoDrive;
    name.remove_prefix(2);
  }
  const std::string root = Real(driveC);
  if (root.empty()) return Where::NoDrive;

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
  if (parts.empty()) return Where::Outside;  // the root folder is not a file
  path = root == "/" ? "" : root;
  bool missing = false;
  for (const auto& p : parts) {
    if (missing) {  // below a missing folder: the names as written
      path += "/" + HostName(p);
      continue;
    }
    auto next = pc::FollowInside(root, path + "/" + MatchEntry(path.empty() ? "/" : path, p));
    if (!next) return Where::Outside;
    path = *next;
    missing = !Exists(path);
  }
  return Where::Found;
}

}  // namespace

std::optional<std::string> HostPath(std::string_view name) {
  return HostPathOnDrive(pc::TheFiles().driveC(), name);
}

std::optional<std::string> HostPathOnDrive(const std::string& driveC, std::string_view name) {
  std::string path;
  if (Resolve(name, path, driveC) != Where::Found) return std::nullopt;
  return path;
}



void Assign(File& f, std::string_view name) {
  f.name = std::string(name);
  f.handle = -1;
}

static void Open(File& f, uint16_t recSize, bool create) {
  if (f.handle >= 0) Close(f);
  f.recSize = recSize ? recSize : 1;
  std::string path;
  const Where where = Resolve(f.name, path, pc::TheFiles().driveC());
  int fd = -1;
  int err = where == Where::NoDrive ? kPathNotFound : kAccessDenied;
  const char* why = where == Where::NoDrive ? "no such drive" : "a link that leads off the drive";
  struct stat st;
  if (where != Where::Found) {
    // cannot be opened: no such drive, or a link that leads off the drive
  } else if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    err = kAccessDenied;  // a folder, a pipe or a device is never opened
    why = "not a regular file";
  } else {
    // Never waits (a pipe put there meanwhile), never follows a link put there meanwhile.
    const int flags = O_NONBLOCK | O_CLOEXEC | (!f.name.empty() && f.name.front() == '/' ? 0 : O_NOFOLLOW);
    if (create) {
      // The run's trace, sound or video is not the program's to replace; a
      // file another run writes is refused, as DOS's file sharing refuses it.
      const pc::OpenFiles& files = pc::TheFiles();
      fd = pc::CreateFile(path, flags,
                          {.exclusive = true,
                           .refused = [&files](const struct stat& s) { return files.IsOutput(s); },
                           .ours = [&files](const struct stat& s) { return files.Writes(s); }});
    } else {
      fd = pc::io::Open(path, O_RDONLY | flags);
    }
    if (fd >= 0) {
      if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        pc::io::Close(fd);
        fd = -1;
        err = kAccessDenied;
        why = "not a regular file";
      } else {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      }
    } else {
      const int e = errno;
      err = e == ENOENT ? (create ? kPathNotFound : kFileNotFound) : kAccessDenied;
      why = !create ? "" : e == EBUSY ? "another run has it open for writing"
                : e == EACCES && ::stat(path.c_str(), &st) == 0 && pc::TheFiles().IsOutput(st) ? "it is one of the run's outputs"
                                                                                     : std::strerror(e);
    }
  }
  // A file the program cannot create is told (it goes on without it, as it always did).
  if (fd < 0 && create) pc::TheFiles().TellNotCreated(f.name, why);
  if (fd >= 0) {
    f.handle = pc::TheFiles().Add(fd, f.name, create);
    LastError() = 0;
  } else {
    LastError() = err;
    if (err == kFileNotFound) {
      const bool hostPath = !f.name.empty() && f.name.front() == '/';
      std::string key;
      for (char32_t c : Folded(path)) key += pc::Utf8(c);
      pc::TheFiles().TellMissing(key, f.name, hostPath ? "" : Real(pc::TheFiles().driveC()));
    }
  }
  pc::TheTracer().Event("open ", f.name, create ? " create" : " read", " rec ", f.recSize, fd >= 0 ? " -> ok" : " -> fail");
}

void Reset(File& f, uint16_t recSize) { Open(f, recSize, false); }
void Rewrite(File& f, uint16_t recSize) { Open(f, recSize, true); }

void BlockRead(File& f, void* buf, uint16_t count, uint16_t& result) {
  result = 0;
  pc::Pacer& cpu = pc::ThePacer();
  cpu.Busy(cpu.costs().dosCall + cpu.costs().dosByte * count * f.recSize);
  pc::OpenFile* of = pc::TheFiles().Get(f.handle);
  if (!of || of->writing) {
    LastError() = kNotOpen;
    pc::TheTracer().Event("read ", f.name, " ", count, " -> 0 (not open)");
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
  pc::TheTracer().Event("read ", f.name, " ", count, " -> ", result);
}

void detail::WriteRecords(File& f, const void* buf, uint16_t count) {
  pc::OpenFiles& files = pc::TheFiles();
  pc::OpenFile* of = files.Get(f.handle);
  if (!of || !of->writing) {
    LastError() = kNotOpen;
    pc::TheTracer().Event("write ", f.name, " ", count, " -> fail (not open)");
    return;
  }
  bool ok = files.Write(*of, static_cast<const uint8_t*>(buf), size_t{count} * f.recSize);
  LastError() = ok ? 0 : kWriteFault;
  if (!pc::TheTracer().on()) files.AllowFast(f.handle);  // its one-byte writes need no trace line
  pc::TheTracer().Event("write ", f.name, " ", count, ok ? "" : " -> fail");
}

void Close(File& f) {
  if (f.handle < 0) {
    LastError() = kNotOpen;
    return;
  }
  bool ok = pc::TheFiles().Close(f.handle);
  f.handle = -1;
  LastError() = ok ? 0 : kWriteFault;
  pc::TheTracer().Event("close ", f.name, ok ? "" : " -> fail");
}

int IOResult() {
  int e = LastError();
  LastError() = 0;
  return e;
}

}  // namespace dos
