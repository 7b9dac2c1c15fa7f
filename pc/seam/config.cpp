#include "pc/config.h"
#include "pc/printable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace pc {

namespace {

std::string Quoted(const std::string& s) { return "\"" + Printable(s) + "\""; }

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
  // A file's text in one piece, not grown by doubling (the longest script is 16 MiB).
  if (S_ISREG(st.st_mode)) out.reserve(static_cast<size_t>(std::min<off_t>(st.st_size, kMaxKeyScriptBytes + 1)));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) {
      // Only the signals that end a run interrupt a read here: a silent
      // writer holds no run up, the first one ends it.
      why = "ended by a signal";
      ::close(fd);
      return false;
    }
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

}  // namespace


namespace {

// Row makers: each returns the part of a row that puts a value into its field.

// One of a list of words, each standing for one value of the field.
template <typename T>
Setting::Apply Choice(T Config::*field, std::vector<std::pair<std::string, T>> words) {
  return [field, words = std::move(words)](Config& c, const std::string& v, std::string&) {
    for (const auto& [word, value] : words) {
      if (v == word) {
        c.*field = value;
        return true;
      }
    }
    return false;
  };
}

// A row of a setting that takes one of a list of words, which it keeps.
template <typename T>
Setting ChoiceRow(const char* name, const char* values, T Config::*field, std::vector<std::pair<std::string, T>> words) {
  Setting s{name, values, Choice(field, words)};
  for (const auto& [word, value] : words) s.words.push_back(word);
  return s;
}

Setting::Apply YesNo(bool Config::*field) { return Choice<bool>(field, {{"yes", true}, {"no", false}}); }

// Any text: a path, kept as it is.
Setting::Apply Text(std::string Config::*field) {
  return [field](Config& c, const std::string& v, std::string&) {
    c.*field = v;
    return true;
  };
}

// A whole number from low to high, in decimal digits only; leading zeros
// are taken in any number (the digits after them no longer than high).
Setting::Apply WholeNumber(uint32_t Config::*field, uint32_t low, uint32_t high) {
  return [=](Config& c, const std::string& v, std::string&) {
    const size_t most = std::to_string(high).size();
    if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string digits = v.substr(std::min(v.find_first_not_of('0'), v.size() - 1));
    if (digits.size() > most) return false;
    const unsigned long n = std::stoul(digits);
    if (n < low || n > high) return false;
    c.*field = static_cast<uint32_t>(n);
    return true;
  };
}

// A file name ending in one of the suffixes (and longer than it).
Setting::Apply FileNameEndingIn(std::string Config::*field, std::vector<std::string> suffixes) {
  return [field, suffixes = std::move(suffixes)](Config& c, const std::string& v, std::string&) {
    for (const auto& e : suffixes) {
      if (v.size() > e.size() && v.compare(v.size() - e.size(), e.size(), e) == 0) {
        c.*field = v;
        return true;
      }
    }
    return false;
  };
}

bool ApplyKeyScript(Config& c, const std::string& script, std::string& why) {
  auto keys = KeyScript::Parse(script, why);
  if (!keys) return false;
  c.keys = std::move(*keys);
  return true;
}

}  // namespace

const std::vector<Setting>& Settings() {
  // In the order they are checked: the first bad one is the one reported.
  static const std::vector<Setting> table = {
      ChoiceRow("PC_DISPLAY", "window or headless", &Config::display,
                {{"window", Display::Window}, {"headless", Display::Headless}, {"", Display::Auto}}),
      {"PC_KEYS", "a key script", ApplyKeyScript, "PC_KEYS_FILE"},
      {"PC_KEYS_FILE", "a key script's file",
       [](Config& c, const std::string& v, std::string& why) {
         std::string script;
         if (v.empty() || !ReadScriptFile(v, script, why)) {
           why = "cannot read " + Quoted(v) + (why.empty() ? "" : " (" + why + ")");
           return false;
         }
         c.keysFile = v;
         return ApplyKeyScript(c, script, why);
       }},
      {"PC_SHOTS", "a folder", Text(&Config::shotsDir)},
      {"PC_WAV", "a file", Text(&Config::wavPath)},
      {"PC_TRACE", "a file", Text(&Config::tracePath)},
      {"PC_KEYS_OUT", "a file", Text(&Config::keysOutPath)},
      {"PC_DRIVE_C", "a folder",
       [](Config& c, const std::string& v, std::string&) {
         if (!v.empty()) c.driveC = v;  // empty: the current folder, as when unset
         return true;
       }},
      ChoiceRow("PC_GRAPHICS", "640x480, 640x350, 640x200 or none", &Config::graphics,
                {{"640x480", GraphicsHw::Vga640x480},
                 {"640x350", GraphicsHw::Ega640x350},
                 {"640x200", GraphicsHw::Cga640x200},
                 {"none", GraphicsHw::None}}),
      {"PC_FPU", "yes or no", YesNo(&Config::fpu)},
      {"PC_UPLOAD_MS", "a whole number of milliseconds from 0 to 1000", WholeNumber(&Config::uploadMs, 0, 1000)},
      ChoiceRow("PC_SPEED", "max, 386, 486 or pentium", &Config::speed,
                {{"max", Speed::Max}, {"386", Speed::I386}, {"486", Speed::I486}, {"pentium", Speed::Pentium}}),
      ChoiceRow("PC_SCALE", "sharp, pixel, smooth or crt", &Config::scale,
                {{"sharp", Scale::Sharp}, {"pixel", Scale::Pixel}, {"smooth", Scale::Smooth}, {"crt", Scale::Crt}}),
      {"PC_VOLUME", "a whole number from 0 to 100", WholeNumber(&Config::volume, 0, 100)},
      {"PC_FULLSCREEN", "yes or no", YesNo(&Config::fullscreen)},
      {"PC_CAPTURE_DIR", "a folder", Text(&Config::captureDir)},
      ChoiceRow<bool>("PC_CAPTURE_ASPECT", "raw or 4:3", &Config::capture4By3, {{"raw", false}, {"4:3", true}}),
      {"PC_VIDEO", "a file name ending in .webm or .mp4", FileNameEndingIn(&Config::videoPath, {".webm", ".mp4"})},
  };
  return table;
}

std::string SettingsFilePath(const std::function<const char*(const char*)>& lookup) {
  const char* xdg = lookup("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/quarvel/pc.conf";  // a relative one is ignored
  const char* home = lookup("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/quarvel/pc.conf";
  return "";
}

namespace {

// A value a setting does not take, in one line: "NAME: bad value ... (expected ...)".
std::string BadValue(const Setting& s, const std::string& v, const std::string& why) {
  return why.empty() ? std::string(s.name) + ": bad value " + Quoted(v) + " (expected " + s.values + ")"
                     : std::string(s.name) + ": " + why;
}

// The settings file's lines NAME=value (blanks and tabs around either
// ignored), each with its line number. A missing file holds no settings; one
// that cannot be read, or a line that is not a setting, is an error naming
// file and line. A byte-order mark at the start is skipped and a line may end
// in CR LF; any other control byte (a NUL, a lone CR, an escape) makes its
// line bad, since the line would not say what it seems to.
struct FileSetting {
  std::string value;
  int line;
};
bool ParseSettingsText(const std::string& path, std::string_view text, std::map<std::string, FileSetting>& out,
                       std::string& error) {
  const auto trim = [](std::string_view s) {
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
  };
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(at, end - at);
    at = end + 1;
    ++number;
    const auto where = [&] { return path + ", line " + std::to_string(number) + ": "; };
    if (end < text.size() && raw.ends_with('\r')) raw.remove_suffix(1);  // CR LF
    for (const char ch : raw) {
      const auto b = static_cast<unsigned char>(ch);
      if ((b < 0x20 && b != '\t') || b == 0x7F) {
        error = where() + "a control byte in " + Quoted(std::string(raw));
        return false;
      }
    }
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    const std::string name = trim(std::string_view(line).substr(0, eq));
    bool known = false;
    for (const Setting& s : Settings()) known = known || name == s.name;
    if (eq == std::string::npos || !known) {
      error = where() + (eq == std::string::npos ? "not NAME=value: " + Quoted(line) : "no setting " + Quoted(name));
      return false;
    }
    out[name] = {trim(std::string_view(line).substr(eq + 1)), number};
  }
  return true;
}

bool ReadSettingsFile(const std::string& path, std::map<std::string, FileSetting>& out, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return true;
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMaxSettingsFileBytes)) {
    error = "the settings file " + path + " cannot be read (" +
            (fd < 0 ? std::strerror(errno) : !S_ISREG(st.st_mode) ? "not a file" : "too long") + ")";
    if (fd >= 0) ::close(fd);
    return false;
  }
  std::string text;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "the settings file " + path + " cannot be read (" + std::strerror(errno) + ")";
      ::close(fd);
      return false;
    }
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMaxSettingsFileBytes) {  // it grew while read
      error = "the settings file " + path + " cannot be read (too long)";
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return ParseSettingsText(path, text, out, error);
}

std::optional<Config> ReadConfigAsIs(const std::function<const char*(const char*)>& lookup, std::string& error) {
  Config c;
  std::error_code ec;
  c.driveC = std::filesystem::current_path(ec).string();
  if (ec) c.driveC = ".";
  const std::string filePath = SettingsFilePath(lookup);
  c.settingsFile = filePath;  // an input: no output may name it
  std::map<std::string, FileSetting> file;
  if (!filePath.empty() && !ReadSettingsFile(filePath, file, error)) return std::nullopt;
  // A setting's value: the environment's, else the file's (where the
  // environment sets neither it nor the setting it excludes, or is
  // excluded by); where from: empty for the environment, else file and line.
  const auto value = [&](const char* name, std::string& from) -> const char* {
    from.clear();
    if (const char* v = lookup(name)) return v;
    for (const Setting& s : Settings())
      if ((s.excludes && std::string(s.excludes) == name && lookup(s.name)) ||
          (std::string(s.name) == name && s.excludes && lookup(s.excludes)))
        return nullptr;
    auto it = file.find(name);
    if (it == file.end()) return nullptr;
    from = filePath + ", line " + std::to_string(it->second.line) + ": ";
    return it->second.value.c_str();
  };
  std::map<std::string, std::string> fromFile;  // the settings taken from the file: where each stands
  for (const Setting& s : Settings()) {
    std::string from, fromOther;
    const char* v = value(s.name, from);
    if (!v) continue;
    if (!from.empty()) fromFile[s.name] = from;
    if (s.excludes && value(s.excludes, fromOther)) {
      error = (fromOther.empty() ? from : fromOther) + s.name + " and " + s.excludes + ": set only one of them";
      return std::nullopt;
    }
    std::string why;
    if (!s.apply(c, v, why)) {
      error = from + BadValue(s, v, why);
      return std::nullopt;
    }
  }
  if (!CheckOutputs(c, error)) {
    // The message starts with the settings at fault ("PC_WAV: ..." or "PC_WAV
    // and PC_TRACE: ..."); the first of them that the file set gives its line.
    const std::string names = error.substr(0, error.find(": "));
    for (size_t at = 0; at < names.size();) {
      size_t end = names.find(" and ", at);
      if (end == std::string::npos) end = names.size();
      if (auto it = fromFile.find(names.substr(at, end - at)); it != fromFile.end()) {
        error = it->second + error;
        break;
      }
      at = end + 5;
    }
    return std::nullopt;
  }
  return c;
}

}  // namespace

bool ApplySetting(Config& config, std::string_view name, const std::string& value, std::string& error) {
  for (const Setting& s : Settings()) {
    if (name != s.name) continue;
    std::string why;
    if (s.apply(config, value, why)) return true;
    error = Printable(BadValue(s, value, why));
    return false;
  }
  error = Printable("no setting " + Quoted(std::string(name)));
  return false;
}

std::optional<Config> ReadConfig(const std::function<const char*(const char*)>& lookup, std::string& error) {
  auto config = ReadConfigAsIs(lookup, error);
  if (!config) error = Printable(error);  // the paths and values in it are the user's bytes
  return config;
}

}  // namespace pc
