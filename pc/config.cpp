#include "pc/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace pc {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Reads a key script file: a regular file, or a pipe read to its end; at most
// one byte past the script limit is read, so an endless device is refused.
bool ReadScriptFile(const std::string& path, std::string& out, std::string& why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    why = "a folder";
    ::close(fd);
    return false;
  }
  if (S_ISFIFO(st.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // its writer ends it
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = errno == EAGAIN ? "nothing to read" : std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > kMaxKeyScriptBytes) break;  // the parser reports the length
  }
  ::close(fd);
  return true;
}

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

// A file output: an existing file that may be written, or a new one in a
// writable folder.
bool CanWriteFile(const std::string& path, std::string& why) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      why = "a folder";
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
  std::string folder = std::filesystem::path(path).parent_path().string();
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
// made inside the nearest existing folder above it.
bool CanMakeFolder(const std::string& path, std::string& why) {
  if (path.size() >= PATH_MAX) {
    why = "the path is too long";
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

// Whether two paths name one file: the same file when both exist, else the
// same path once made absolute and resolved as far as it exists.
// Devices (a terminal, /dev/null) may serve several.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  bool ea = ::stat(a.c_str(), &sa) == 0, eb = ::stat(b.c_str(), &sb) == 0;
  if (ea && eb) {
    if (S_ISCHR(sa.st_mode) || S_ISBLK(sa.st_mode)) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  if (ea != eb) return false;
  std::error_code ec1, ec2;
  auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec1), ec1);
  auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec2), ec2);
  return !ec1 && !ec2 && ca == cb;
}

}  // namespace

bool CheckOutputs(const Config& c, std::string& error) {
  std::string why;
  if (!c.shotsDir.empty() && !CanMakeFolder(c.shotsDir, why)) {
    error = "PC_SHOTS: cannot make or write to the folder " + Quoted(c.shotsDir) + " (" + why + ")";
    return false;
  }
  struct Named {
    const char* setting;
    const std::string& path;
  };
  if (!c.captureDir.empty() && !CanMakeFolder(c.captureDir, why)) {
    error = "PC_CAPTURE_DIR: cannot make or write to the folder " + Quoted(c.captureDir) + " (" + why + ")";
    return false;
  }
  const Named files[] = {{"PC_WAV", c.wavPath}, {"PC_TRACE", c.tracePath}, {"PC_VIDEO", c.videoPath}};
  for (const auto& f : files) {
    if (!f.path.empty() && !CanWriteFile(f.path, why)) {
      error = std::string(f.setting) + ": cannot write " + Quoted(f.path) + " (" + why + ")";
      return false;
    }
  }
  const Named named[] = {{"PC_KEYS_FILE", c.keysFile}, {"PC_WAV", c.wavPath}, {"PC_TRACE", c.tracePath},
                         {"PC_VIDEO", c.videoPath}};
  for (size_t i = 0; i < std::size(named); ++i) {
    for (size_t j = i + 1; j < std::size(named); ++j) {
      if (!named[i].path.empty() && !named[j].path.empty() && SameFile(named[i].path, named[j].path)) {
        error = std::string(named[i].setting) + " and " + named[j].setting + ": both name the file " +
                Quoted(named[j].path);
        return false;
      }
    }
  }
  if (!IsFolder(c.driveC)) {
    error = "PC_DRIVE_C: " + Quoted(c.driveC) + " is not a folder";
    return false;
  }
  return true;
}

std::optional<Config> ReadConfig(const std::function<const char*(const char*)>& lookup,
                                 std::string& error) {
  Config c;
  auto get = [&](const char* name) -> std::optional<std::string> {
    const char* v = lookup(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
  auto bad = [&](const std::string& name, const std::string& value, const std::string& expected) {
    error = name + ": bad value " + Quoted(value) + " (expected " + expected + ")";
    return std::nullopt;
  };

  if (auto v = get("PC_DISPLAY")) {
    if (*v == "window") c.display = Display::Window;
    else if (*v == "headless") c.display = Display::Headless;
    else if (v->empty()) c.display = Display::Auto;
    else return bad("PC_DISPLAY", *v, "window or headless");
  }

  auto keys = get("PC_KEYS");
  auto keysFile = get("PC_KEYS_FILE");
  if (keys && keysFile) {
    error = "PC_KEYS and PC_KEYS_FILE: set only one of them";
    return std::nullopt;
  }
  std::string script;
  if (keys) script = *keys;
  if (keysFile) {
    std::string why;
    if (keysFile->empty() || !ReadScriptFile(*keysFile, script, why)) {
      error = "PC_KEYS_FILE: cannot read " + Quoted(*keysFile) + (why.empty() ? "" : " (" + why + ")");
      return std::nullopt;
    }
    c.keysFile = *keysFile;
  }
  std::string scriptError;
  if (auto items = ParseKeyScript(script, scriptError)) {
    c.keys.items = std::move(*items);
  } else {
    error = std::string(keysFile ? "PC_KEYS_FILE" : "PC_KEYS") + ": " + scriptError;
    return std::nullopt;
  }

  if (auto v = get("PC_SHOTS")) c.shotsDir = *v;
  if (auto v = get("PC_WAV")) c.wavPath = *v;
  if (auto v = get("PC_TRACE")) c.tracePath = *v;

  if (auto v = get("PC_DRIVE_C"); v && !v->empty()) {
    c.driveC = *v;
  } else {
    std::error_code ec;
    c.driveC = std::filesystem::current_path(ec).string();
    if (ec) c.driveC = ".";
  }

  if (auto v = get("PC_GRAPHICS")) {
    if (*v == "640x480") c.graphics = GraphicsHw::Vga640x480;
    else if (*v == "640x350") c.graphics = GraphicsHw::Ega640x350;
    else if (*v == "640x200") c.graphics = GraphicsHw::Cga640x200;
    else if (*v == "none") c.graphics = GraphicsHw::None;
    else return bad("PC_GRAPHICS", *v, "640x480, 640x350, 640x200 or none");
  }

  if (auto v = get("PC_FPU")) {
    if (*v == "yes") c.fpu = true;
    else if (*v == "no") c.fpu = false;
    else return bad("PC_FPU", *v, "yes or no");
  }

  if (auto v = get("PC_UPLOAD_MS")) {
    const std::string& s = *v;
    bool digits = !s.empty() && s.size() <= 4 && s.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoul(s) > 1000) return bad("PC_UPLOAD_MS", s, "a whole number of milliseconds from 0 to 1000");
    c.uploadMs = static_cast<uint32_t>(std::stoul(s));
  }

  if (auto v = get("PC_SCALE")) {
    if (*v == "sharp") c.scale = Scale::Sharp;
    else if (*v == "pixel") c.scale = Scale::Pixel;
    else if (*v == "smooth") c.scale = Scale::Smooth;
    else return bad("PC_SCALE", *v, "sharp, pixel or smooth");
  }
  if (auto v = get("PC_FULLSCREEN")) {
    if (*v == "yes") c.fullscreen = true;
    else if (*v == "no") c.fullscreen = false;
    else return bad("PC_FULLSCREEN", *v, "yes or no");
  }
  if (auto v = get("PC_CAPTURE_DIR")) c.captureDir = *v;
  if (auto v = get("PC_CAPTURE_ASPECT")) {
    if (*v == "raw") c.capture4By3 = false;
    else if (*v == "4:3") c.capture4By3 = true;
    else return bad("PC_CAPTURE_ASPECT", *v, "raw or 4:3");
  }
  if (auto v = get("PC_VIDEO")) {
    auto endsWith = [&](const char* ext) {
      const std::string e = ext;
      return v->size() > e.size() && v->compare(v->size() - e.size(), e.size(), e) == 0;
    };
    if (!endsWith(".webm") && !endsWith(".mp4"))
      return bad("PC_VIDEO", *v, "a file name ending in .webm or .mp4");
    c.videoPath = *v;
  }
  if (!CheckOutputs(c, error)) return std::nullopt;
  return c;
}

}  // namespace pc
