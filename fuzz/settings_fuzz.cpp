// The settings reader: each input is lines NAME=VALUE. Whatever they say, the
// reader either gives settings within their ranges or one line that starts
// with the setting at fault; it never makes or changes a file. File settings
// lie in a scratch folder, so that the input cannot reach the host's files.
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
  return name == "PC_KEYS_FILE" || name == "PC_SHOTS" || name == "PC_WAV" || name == "PC_TRACE" || name == "PC_DRIVE_C";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& scratch = Scratch();
  std::map<std::string, std::string> env;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = "PC_" + line.substr(0, eq), value = line.substr(eq + 1);
    if (value.find('\0') != std::string::npos) continue;  // an environment cannot hold it
    if (IsPathSetting(name)) {
      for (size_t dots; (dots = value.find("..")) != std::string::npos;) value.replace(dots, 2, "__");
      value = scratch + "/" + value;
    }
    env[name] = value;
  }
  const size_t before = Entries(scratch);
  std::string error;
  auto config = pc::ReadConfig(
      [&](const char* n) -> const char* {
        auto it = env.find(n);
        return it == env.end() ? nullptr : it->second.c_str();
      },
      error);
  FUZZ_CHECK(Entries(scratch) == before, "the reader made a file");
  if (config) {
    FUZZ_CHECK(config->uploadMs <= 1000, "PC_UPLOAD_MS %u", config->uploadMs);
    return 0;
  }
  FUZZ_CHECK(error.rfind("PC_", 0) == 0 && error.find('\n') == std::string::npos, "%s", error.c_str());
  // The setting named is one that was set (PC_DRIVE_C and the outputs may be at fault by default too).
  const std::string named = error.substr(0, error.find_first_of(": "));
  FUZZ_CHECK(env.count(named) || named == "PC_DRIVE_C", "%s", error.c_str());
  return 0;
}
