// The checks of a run's outputs before anything of it runs: each may be
// made where it is to go, and no two of them are one file.
#include "pc/outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "pc/cp437.h"

namespace pc {

std::u32string DosNameChars(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    char32_t c = DecodeUtf8(s, i);
    if (c == kBadUtf8) {
      out.clear();
      for (unsigned char b : s) out += Cp437ToUnicode(b);
      return out;
    }
    out += c;
  }
  return out;
}

std::u32string FoldedDosName(std::string_view s) {
  std::u32string out = DosNameChars(s);
  for (char32_t& c : out)
    if (auto b = Cp437FromUnicode(c)) c = Cp437ToUnicode(Cp437Upper(*b));
  return out;
}

namespace {

bool SameDosName(std::string_view a, std::string_view b) { return FoldedDosName(a) == FoldedDosName(b); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The nearest folder at or above path that exists (path itself when it does).
std::string NearestExisting(std::string path) {
  for (;;) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    path.resize(slash == 0 ? 1 : slash);
  }
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

// A file output: an existing file that may be written, or a new one in a
// writable folder (where a link to nothing leads, for such a link). With
// regularOnly, an existing file must be a regular one.
bool CanWriteFile(const std::string& path, bool regularOnly, std::string& why) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || (regularOnly && !S_ISREG(st.st_mode))) {
      why = KindOf(st.st_mode);
      return false;
    }
    if (::access(path.c_str(), W_OK) != 0) {
      why = std::strerror(errno);
      return false;
    }
    return true;
  }
  if (errno != ENOENT) {
    why = std::strerror(errno);
    return false;
  }
  const std::string made = FollowLinks(path);
  std::string folder = std::filesystem::path(made).parent_path().string();
  if (folder.empty()) folder = ".";
  if (!IsFolder(folder)) {
    why = "no folder " + Quoted(folder);
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

// The shot folder: an existing folder that may be written, or one that can be
// made inside the nearest existing folder above it; room in a path for the
// names of its shots.
bool CanMakeFolder(const std::string& path, std::string& why) {
  if (path.size() + kLongestShotName >= PATH_MAX) {
    why = "the path is too long for the shots' file names";
    return false;
  }
  std::string existing = NearestExisting(path);
  if (!IsFolder(existing)) {
    why = Quoted(existing) + " is not a folder";
    return false;
  }
  if (::access(existing.c_str(), W_OK | X_OK) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

bool IsDevice(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

}  // namespace

bool IsShotName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (name.compare(dot, 4, ".png") != 0 && name.compare(dot, 4, ".txt") != 0) ||
      dot + 4 != name.size())
    return false;
  const std::string stem = name.substr(0, dot);
  return stem == "end" || (stem.size() >= 4 && stem.find_first_not_of("0123456789") == std::string::npos);
}

namespace {

// One output as the checks see it: where it leads, and how its name compares.
struct Place {
  std::string setting;
  std::string path;    // as given
  std::string target;  // where it leads (FollowLinks)
  bool folder = false;  // the shot folder
  bool dosName = false;  // a file of drive C:, whose name DOS matches case-insensitively
  bool input = false;    // a file the run reads: an output may not name it (another input may)
};

// Whether two outputs would write one file (or one is the shot folder and
// the other a file that is, or is in place of, one of its shots or itself).
bool Clash(const Place& a, const Place& b) {
  if (IsDevice(a.target) || IsDevice(b.target)) return false;  // a device (/dev/null) may serve several
  struct stat sa, sb;
  if (!a.folder && !b.folder && ::stat(a.target.c_str(), &sa) == 0 && ::stat(b.target.c_str(), &sb) == 0 &&
      sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
    return true;
  if (a.target == b.target) return true;
  const std::filesystem::path pa(a.target), pb(b.target);
  const std::string na = pa.filename().string(), nb = pb.filename().string();
  const bool fold = a.dosName || b.dosName;
  const auto sameName = [&](const std::string& x, const std::string& y) { return fold ? SameDosName(x, y) : x == y; };
  if (a.folder != b.folder) {
    const Place& shots = a.folder ? a : b;
    const Place& file = a.folder ? b : a;
    return std::filesystem::path(file.target).parent_path() == std::filesystem::path(shots.target) &&
           (IsShotName(std::filesystem::path(file.target).filename().string()) ||
            (file.dosName && [&] {
              const std::string n = std::filesystem::path(file.target).filename().string();
              for (const char* s : {"END.PNG", "END.TXT"})
                if (SameDosName(n, s)) return true;
              return false;
            }()));
  }
  return pa.parent_path() == pb.parent_path() && sameName(na, nb);
}

}  // namespace

std::string FollowLinks(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) return path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    target[n] = '\0';
    p = target[0] == '/' ? std::filesystem::path(target) : p.parent_path() / target;
  }
  // The folders as far as they exist, resolved; the rest as written.
  return std::filesystem::weakly_canonical(p, ec).string();
}

bool CheckOutputs(const Config& c, std::string& error) { return CheckOutputs(c, {}, error); }

bool CheckOutputs(const Config& c, const std::vector<ProgramFile>& programFiles, std::string& error) {
  std::string why;
  // Two outputs on one file first: that, not a missing folder, is what is wrong.
  std::vector<Place> places;
  const struct {
    const char* setting;
    const std::string& path;
    bool input;
  } named[] = {{"PC_KEYS_FILE", c.keysFile, true},   {"PC_WAV", c.wavPath, false},
               {"PC_TRACE", c.tracePath, false},     {"PC_KEYS_OUT", c.keysOutPath, false},
               {"PC_VIDEO", c.videoPath, false}};
  for (const auto& n : named)
    if (!n.path.empty()) places.push_back({n.setting, n.path, FollowLinks(n.path), false, false, n.input});
  if (!c.settingsFile.empty())
    places.push_back({"the settings file " + c.settingsFile, c.settingsFile, FollowLinks(c.settingsFile), false, false,
                      true});
  if (!c.shotsDir.empty()) places.push_back({"PC_SHOTS", c.shotsDir, FollowLinks(c.shotsDir), true});
  for (const ProgramFile& f : programFiles)
    places.push_back({(f.input ? "the program's input " : "drive C:'s ") + f.dosName, f.dosName,
                      FollowLinks(f.hostPath), false, true, f.input});
  for (size_t i = 0; i < places.size(); ++i) {
    for (size_t j = i + 1; j < places.size(); ++j) {
      if ((places[i].input && places[j].input) || !Clash(places[i], places[j])) continue;
      error = places[i].setting + " and " + places[j].setting + ": both name the file " + Quoted(places[j].path);
      return false;
    }
  }
  if (!c.shotsDir.empty() && !CanMakeFolder(c.shotsDir, why)) {
    error = "PC_SHOTS: cannot make or write to the folder " + Quoted(c.shotsDir) + " (" + why + ")";
    return false;
  }
  if (!c.captureDir.empty() && !CanMakeFolder(c.captureDir, why)) {
    error = "PC_CAPTURE_DIR: cannot make or write to the folder " + Quoted(c.captureDir) + " (" + why + ")";
    return false;
  }
  // The trace and the sound may go to a pipe or a device as well; a video is
  // a file: only a regular file or a new name.
  const struct {
    const char* setting;
    const std::string& path;
    bool regularOnly;
  } files[] = {{"PC_WAV", c.wavPath, false},
               {"PC_TRACE", c.tracePath, false},
               {"PC_KEYS_OUT", c.keysOutPath, false},
               {"PC_VIDEO", c.videoPath, true}};
  for (const auto& f : files) {
    if (!f.path.empty() && !CanWriteFile(f.path, f.regularOnly, why)) {
      error = std::string(f.setting) + ": cannot write " + Quoted(f.path) + " (" + why + ")";
      return false;
    }
  }
  if (!IsFolder(c.driveC)) {
    error = "PC_DRIVE_C: " + Quoted(c.driveC) + " is not a folder";
    return false;
  }
  return true;
}

}  // namespace pc
