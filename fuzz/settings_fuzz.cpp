// The settings reader: each input is lines NAME=VALUE of the environment and,
// after a line "[pc.conf]", the bytes of the settings file as they are.
// Whatever they say, the reader either gives settings within their ranges or
// one line of printable ASCII that starts with the setting at fault, or with
// the file and the number of the line at fault (never later than the first
// line holding a control byte); it never makes or changes a file. Path
// settings, in either part, lie in a scratch folder, so that the input
// cannot reach the host's files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "fuzz/check.h"
#include "pc/config.h"

namespace {

const std::string& Scratch() {
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "settings-fuzz-XXXXXX").string();
    std::string d = ::mkdtemp(tmpl.data()) ? tmpl : "/tmp";
    std::filesystem::create_directories(d + "/folder");
    std::filesystem::create_directories(d + "/xdg/quarvel");
    FILE* f = std::fopen((d + "/keys").c_str(), "w");
    if (f) std::fputs("x<esc>[poll 3]{ab}", f), std::fclose(f);
    ::mkfifo((d + "/fifo").c_str(), 0666);
    return d;
  }();
  return dir;
}

size_t Entries(const std::string& dir) {
  size_t n = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(dir); it != std::filesystem::recursive_directory_iterator(); ++it) ++n;
  return n;
}

bool IsPathSetting(const std::string& name) {
  return name == "PC_KEYS_FILE" || name == "PC_SHOTS" || name == "PC_WAV" || name == "PC_TRACE" ||
         name == "PC_KEYS_OUT" || name == "PC_DRIVE_C" || name == "PC_CAPTURE_DIR" || name == "PC_VIDEO";
}

// A path value moved into the scratch folder.
std::string InScratch(std::string value) {
  for (size_t dots; (dots = value.find("..")) != std::string::npos;) value.replace(dots, 2, "__");
  return Scratch() + "/" + value;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The settings file's text with each path setting's value moved into the
// scratch folder; its lines and their bytes otherwise as they were.
std::string FileInScratch(const std::string& text) {
  std::string out;
  bool first = true;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    const size_t eq = line.find('=');
    std::string name = eq == std::string::npos ? "" : line.substr(0, eq);
    if (first && name.starts_with("\xEF\xBB\xBF")) name.erase(0, 3);
    if (eq != std::string::npos && IsPathSetting(Trim(name))) {
      const size_t v = line.find_first_not_of(" \t", eq + 1);
      const std::string value = v == std::string::npos ? "" : line.substr(v);
      line = line.substr(0, eq + 1) + InScratch(value);
    }
    out += line;
    if (end < text.size()) out += '\n';
    at = end + 1;
    first = false;
  }
  return out;
}

// The number of the first line of the file that holds a control byte (a
// tab, and a CR before a line feed, aside); 0: none. The line count in lines.
int FirstControlLine(std::string text, int& lines) {
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  int number = 0, found = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (end < text.size() && !line.empty() && line.back() == '\r') line.pop_back();
    ++number;
    for (const char ch : line) {
      const auto b = static_cast<unsigned char>(ch);
      if (!found && ((b < 32 && b != '\t') || b == 127)) found = number;
    }
    at = end + 1;
  }
  lines = number;
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& scratch = Scratch();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t mark = input.rfind("[pc.conf]\n", 0) == 0 ? 0 : input.find("\n[pc.conf]\n");
  const bool hasFile = mark != std::string::npos;
  const std::string text = input.substr(0, hasFile ? mark : input.size());
  const std::string fileText = hasFile ? FileInScratch(input.substr(input.find("[pc.conf]\n", mark) + 10)) : "";
  const std::string filePath = scratch + "/xdg/quarvel/pc.conf";
  std::filesystem::remove(filePath);
  if (hasFile) {
    FILE* f = std::fopen(filePath.c_str(), "wb");
    FUZZ_CHECK(f && std::fwrite(fileText.data(), 1, fileText.size(), f) == fileText.size() && std::fclose(f) == 0,
               "cannot write %s", filePath.c_str());
  }
  std::map<std::string, std::string> env;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = "PC_" + line.substr(0, eq), value = line.substr(eq + 1);
    if (value.find('\0') != std::string::npos) continue;  // an environment cannot hold it
    if (IsPathSetting(name)) value = InScratch(value);
    env[name] = value;
  }
  if (hasFile) env["XDG_CONFIG_HOME"] = scratch + "/xdg";
  const size_t before = Entries(scratch);
  std::string error;
  auto config = pc::ReadConfig(
      [&](const char* n) -> const char* {
        auto it = env.find(n);
        return it == env.end() ? nullptr : it->second.c_str();
      },
      error);
  FUZZ_CHECK(Entries(scratch) == before, "the reader made a file");
  int lines = 0;
  const int control = hasFile ? FirstControlLine(fileText, lines) : 0;
  if (config) {
    FUZZ_CHECK(control == 0, "line %d holds a control byte, yet the file was taken", control);
    FUZZ_CHECK(config->uploadMs <= 1000, "PC_UPLOAD_MS %u", config->uploadMs);
    FUZZ_CHECK(config->volume <= 100, "PC_VOLUME %u", config->volume);
    return 0;
  }
  for (const char ch : error) FUZZ_CHECK(ch >= 32 && ch < 127, "not printable ASCII: %s", error.c_str());
  if (error.rfind(filePath + ", line ", 0) == 0) {
    // A line of the file: its number, one of the file's lines, none after
    // the first with a control byte.
    const char* p = error.c_str() + filePath.size() + 7;
    char* after = nullptr;
    const long line = std::strtol(p, &after, 10);
    FUZZ_CHECK(after != p && *after == ':' && line >= 1 && line <= lines, "%s", error.c_str());
    FUZZ_CHECK(control == 0 || line <= control, "line %d holds a control byte: %s", control, error.c_str());
    return 0;
  }
  FUZZ_CHECK(control == 0, "line %d holds a control byte: %s", control, error.c_str());
  if (error.rfind("the settings file " + filePath + " cannot be read", 0) == 0) return 0;
  FUZZ_CHECK(error.rfind("PC_", 0) == 0, "%s", error.c_str());
  // The setting named is one that was set (PC_DRIVE_C and the outputs may be
  // at fault by default too), in the environment or the file.
  const std::string named = error.substr(0, error.find_first_of(": "));
  FUZZ_CHECK(env.count(named) || named == "PC_DRIVE_C" || fileText.find(named) != std::string::npos, "%s",
             error.c_str());
  return 0;
}
