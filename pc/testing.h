// Helpers for tests: temporary folders, files, and runs of the programs,
// in this process or as the built executables.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc/config.h"
#include "pc/machine.h"
#include "pc/runtime.h"

extern char** environ;

namespace pc::testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quarvel-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// A headless configuration with drive C: in dir.
inline Config Headless(const std::string& dir, const std::string& keys = {}) {
  Config c;
  c.display = Display::Headless;
  c.driveC = dir;
  c.keys = keys;
  return c;
}

struct Outcome {
  int code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs a built program (by name, from the build's bin folder) in dir with the
// given settings added to a clean environment.
inline Outcome RunProgram(const std::string& binDir, const std::string& name, const std::string& dir,
                          const std::map<std::string, std::string>& env,
                          const std::vector<std::string>& args = {}) {
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (s.rfind("PC_", 0) == 0 || s.rfind("DISPLAY=", 0) == 0 || s.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    envStrings.push_back(s);
  }
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = binDir + "/" + name;
  std::vector<std::string> argStrings{exe};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::string outPath = dir + "/.stdout", errPath = dir + "/.stderr";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  Outcome o;
  pid_t pid;
  if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&fa);
  o.out = ReadFile(outPath);
  o.err = ReadFile(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return o;
}

// One text row of a screen as its bytes (80 of them).
inline std::string TextRow(const Screen& s, int row) {
  std::string r;
  for (int x = 0; x < kTextCols; ++x) r += static_cast<char>(s.text[static_cast<size_t>(row) * kTextCols + x] & 0xFF);
  return r;
}
inline uint8_t AttrAt(const Screen& s, int col, int row) {
  return static_cast<uint8_t>(s.text[static_cast<size_t>(row) * kTextCols + col] >> 8);
}

}  // namespace pc::testing
