// Helpers for tests: temporary folders, files, runs of program bodies in
// this process (on a headless or a scripted host) and runs of the built
// executables, the trace of a run parsed.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/config.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/launch.h"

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

// A lookup of these variables alone, as the settings are read from the environment.
inline std::function<const char*(const char*)> EnvOf(const std::map<std::string, std::string>& env) {
  return [&env](const char* n) -> const char* {
    auto it = env.find(n);
    return it == env.end() ? nullptr : it->second.c_str();
  };
}
// The settings read from these variables alone.
inline std::optional<Config> ReadSettings(const std::map<std::string, std::string>& env, std::string& error) {
  return ReadConfig(EnvOf(env), error);
}

// A headless configuration with drive C: in dir.
inline Config Headless(const std::string& dir, const std::string& keys = {}) {
  Config c;
  c.display = Display::Headless;
  c.driveC = dir;
  c.keys = keys;
  return c;
}

// A trace, parsed: one entry per event, repeats written as ` (xN)` expanded,
// each run of pixel writes as the entry "pixels" with its count in pixels.
struct ParsedTrace {
  std::vector<std::string> lines;
  uint64_t pixels = 0;  // pixel writes in all

  static constexpr size_t npos = std::string::npos;
  // The index of the first line that starts with prefix (from index from on), or npos.
  size_t First(const std::string& prefix, size_t from = 0) const {
    for (size_t i = from; i < lines.size(); ++i)
      if (lines[i].rfind(prefix, 0) == 0) return i;
    return npos;
  }
  bool Has(const std::string& prefix) const { return First(prefix) != npos; }
  // How many lines are exactly line.
  int Count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
  // True when the given lines stand one after another somewhere.
  bool HasRun(const std::vector<std::string>& run) const {
    return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
  }
};

// Also holds the trace to its repeat rule: identical lines in a row stand
// once, with " (xN)" for N of at least 2, and a run of pixel writes is one
// line; a trace that breaks it throws, which fails the test that ran it.
inline ParsedTrace ParseTrace(const std::string& text) {
  ParsedTrace t;
  std::istringstream in(text);
  std::string line, last;
  size_t number = 0;
  auto broken = [&](const std::string& why) {
    throw std::runtime_error("trace line " + std::to_string(number) + " (" + line + "): " + why);
  };
  while (std::getline(in, line)) {
    ++number;
    size_t times = line.rfind(" (x");
    std::string base = line;
    if (line.rfind("pixels ", 0) == 0) {
      t.pixels += std::stoull(line.substr(7));
      base = "pixels";
      t.lines.push_back(base);
    } else if (times != std::string::npos && line.back() == ')' && line.size() > times + 4 &&
               line.find_first_not_of("0123456789", times + 3) == line.size() - 1) {
      const int n = std::stoi(line.substr(times + 3));
      if (n < 2) broken("a repeat count below 2");
      base = line.substr(0, times);
      for (int i = n; i > 0; --i) t.lines.push_back(base);
    } else {
      t.lines.push_back(line);
    }
    if (number > 1 && base == last) broken("the same as the line before, not merged with it");
    last = base;
  }
  return t;
}

// A host for the live paths of the machine: a keyboard that types its keys
// at given times of a virtual clock, a clock that only sleeping advances, a
// window that is closed from a given time on, and a signal (the host's
// request to end) at a given time. It keeps what it was given: the frames
// (onPresent sees each), the title, the notices, the tones, the paces and
// pauses the machine told of, the record of keys, and the waits for a key.
// countsArrivals: it counts the keys that arrived and its close, as the web
// page does (KeyArrivals), so the machine asks for keys only after one came.
// timeIsPolls: the times of the keys, the close and the signal count the
// keyboard's polls (the machine's calls of NextKey) instead of milliseconds,
// for a program that computes without sleeping, whose clock never moves:
// the host answers "no key" until that many polls came.
// liveKeyboard: false for a host without one (the key script types then).
class FakeHost final : public Host {
 public:
  struct TimedKey {
    uint64_t at;  // on the clock, in milliseconds (or polls)
    Key key;
  };
  std::vector<TimedKey> keys;  // in the order of their times
  struct TimedPace {
    uint64_t at;
    Speed speed;
  };
  std::vector<TimedPace> paces;  // asked for at their times (a window's keys), in order
  std::vector<Speed> pacesSaid;  // what the machine said of its pace (PaceIs)
  std::vector<bool> pausesSaid;  // what it said of halting (Paused)
  std::vector<std::string> notices;
  uint64_t closeAt = std::numeric_limits<uint64_t>::max();
  uint64_t signalAt = std::numeric_limits<uint64_t>::max();
  bool wantFiles = false;  // asks once for the open files to be written out
  int filesWritten = 0;
  uint64_t now = 0;
  bool countsArrivals = false;
  bool timeIsPolls = false;
  bool liveKeyboard = true;
  int presents = 0;
  std::vector<uint32_t> tones;
  std::string title;
  std::function<void(const Screen&)> onPresent;  // sees every screen presented
  int waits = 0;                                 // the program's waits for a key with none pending
  std::function<void(const Screen&)> onWait;     // sees the screen at each of them
  std::string recorded;  // what the machine told of the record of keys
  uint32_t scriptKeyMs = 0;  // how long the script's typing of a key at a wait takes
  uint32_t recordMs = 0;     // how long the record of keys takes to grow (a write to its file)

  // The time the keys, the close and the signal are due by.
  uint64_t Time() const { return timeIsPolls ? polls_ : now; }

  void Present(const Screen& screen) override {
    ++presents;
    if (onPresent) onPresent(screen);
  }
  uint64_t Ticks() override { return now; }
  void Sleep(uint32_t ms) override {
    now += ms;
    if (!timeIsPolls) SignalWhenDue();
    CountArrivals();
  }
  const std::atomic<uint32_t>* KeyArrivals() const override {
    if (!countsArrivals) return nullptr;
    CountArrivals();
    return &arrivals_;
  }
  bool NextKey(Key& key) override {
    if (timeIsPolls) {
      ++polls_;
      SignalWhenDue();
    }
    if (next_ >= keys.size() || keys[next_].at > Time()) return false;
    key = keys[next_++].key;
    return true;
  }
  // A key typed now, between the program's polls (as a page's key comes).
  void TypeNow(Key key) {
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(next_), {Time(), key});
    CountArrivals();
  }
  void Tone(uint32_t hz) override { tones.push_back(hz); }
  void Title(const std::string& t) override { title = t; }
  bool Closed() override { return Time() >= closeAt; }
  bool HasLiveKeyboard() const override { return liveKeyboard; }
  void WaitsForKey(const Screen& screen) override {
    ++waits;
    if (onWait) onWait(screen);
  }
  bool WantsFilesWritten() override { return std::exchange(wantFiles, false); }
  void FilesWritten() override { ++filesWritten; }
  void PaceIs(Speed speed) override { pacesSaid.push_back(speed); }
  bool PaceAsked(Speed& speed) override {
    if (nextPace_ >= paces.size() || paces[nextPace_].at > now) return false;
    speed = paces[nextPace_++].speed;
    return true;
  }
  void Paused(bool paused) override { pausesSaid.push_back(paused); }
  void Notice(const std::string& line) override { notices.push_back(line); }
  void KeysRecorded(const std::string& text) override {
    recorded += text;
    if (recordMs) Sleep(recordMs);
  }
  void ScriptKeyAtWait() override {
    if (scriptKeyMs) Sleep(scriptKeyMs);
  }

 private:
  void SignalWhenDue() {
    if (Time() < signalAt) return;
    signalAt = std::numeric_limits<uint64_t>::max();
    Keyboard::interrupted = true;  // as the signal handler does
  }
  void CountArrivals() const {
    uint32_t n = Time() >= closeAt;
    for (const TimedKey& k : keys) n += k.at <= Time();
    arrivals_.store(n, std::memory_order_release);
  }
  size_t next_ = 0;
  size_t nextPace_ = 0;
  uint64_t polls_ = 0;
  mutable std::atomic<uint32_t> arrivals_{0};
};

// The kinds of thing an output's name may already be, which no output may
// replace or write through.
enum class NodeKind { Device, Fifo, Socket, Folder, DanglingLink };
inline const char* KindName(NodeKind k) {
  switch (k) {
    case NodeKind::Device: return "a device";
    case NodeKind::Fifo: return "a FIFO";
    case NodeKind::Socket: return "a socket";
    case NodeKind::Folder: return "a folder";
    case NodeKind::DanglingLink: return "a link to nothing";
  }
  return "?";
}
constexpr NodeKind kNodeKinds[] = {NodeKind::Device, NodeKind::Fifo, NodeKind::Socket, NodeKind::Folder,
                                   NodeKind::DanglingLink};

// Makes one at path; false where this process cannot (a device without root).
inline bool MakeNode(NodeKind k, const std::string& path) {
  switch (k) {
    case NodeKind::Device: return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // as /dev/null
    case NodeKind::Fifo: return ::mkfifo(path.c_str(), 0666) == 0;
    case NodeKind::Socket: {
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      if (path.size() >= sizeof a.sun_path) return false;
      std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      if (fd >= 0) ::close(fd);
      return ok;
    }
    case NodeKind::Folder: return ::mkdir(path.c_str(), 0777) == 0;
    case NodeKind::DanglingLink: return ::symlink("not-there-yet", path.c_str()) == 0;
  }
  return false;
}

// What a name is: its kind, its inode and what it holds (a file's bytes, a
// link's target), to see that nothing replaced or changed it.
struct Node {
  mode_t type = 0;  // 0: nothing there
  ino_t inode = 0;
  std::string content;
  bool operator==(const Node&) const = default;
};
inline Node Look(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  Node n{static_cast<mode_t>(st.st_mode & S_IFMT), st.st_ino, {}};
  if (S_ISREG(st.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    n.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else if (S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t len = ::readlink(path.c_str(), target, sizeof target);
    if (len > 0) n.content.assign(target, static_cast<size_t>(len));
  }
  return n;
}
// Every name below dir and what it is.
inline std::map<std::string, Node> LookAll(const std::string& dir) {
  std::map<std::string, Node> all;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    all[e.path().string()] = Look(e.path().string());
  return all;
}

// The settings of a run in this process. The run is headless unless a host
// is given, and traced unless told not to.
struct Settings {
  std::string keys{};    // the key script
  std::string driveC{};  // empty: a temporary folder of the run's own
  GraphicsHw graphics = GraphicsHw::Vga640x480;
  bool fpu = true;
  std::vector<std::string> args{};  // the command line's words
  std::string shotsDir{};           // empty: no shots
  const char* name = "test";      // the program's name
  bool needsFpu = false;          // the program stops without a co-processor
  Host* host = nullptr;           // null: the headless host
  bool trace = true;              // false: no trace (its lines are then empty)
  bool recordKeys = false;        // true: the run's keys are written out (RunResult::keys)
  Speed speed = Speed::Max;       // the pace of the processor
  std::string wavPath{};          // empty: no sound file
};

// How a run ended: its exit code, the screen as it stood, the trace.
struct RunResult {
  int code = -1;
  Screen screen;
  ParsedTrace trace;
  std::string keys;  // the record of its keys, when asked for
};

// Runs body as a program on a fresh machine.
inline RunResult RunOnPc(std::function<void()> body, const Settings& settings = {}) {
  TempDir scratch;
  Config c = Headless(settings.driveC.empty() ? scratch.path() : settings.driveC, settings.keys);
  c.graphics = settings.graphics;
  c.fpu = settings.fpu;
  c.shotsDir = settings.shotsDir;
  c.speed = settings.speed;
  c.wavPath = settings.wavPath;
  if (settings.trace) c.tracePath = scratch / ".trace";
  if (settings.recordKeys) c.keysOutPath = scratch / ".keys";
  std::unique_ptr<Host> headless;
  Host* host = settings.host;
  if (!host) host = (headless = MakeHeadlessHost()).get();
  rt::RunEnd end = rt::RunWith({settings.name, settings.needsFpu, std::move(body)}, c, *host, settings.args);
  return {end.code, std::move(end.screen), ParseTrace(settings.trace ? ReadFile(c.tracePath) : ""),
          settings.recordKeys ? ReadFile(c.keysOutPath) : ""};
}

// The regular files of a folder (not of the folders in it), by name.
inline std::map<std::string, std::string> ReadFolder(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadFile(e.path().string());
  return files;
}

// A run and what it left behind: drive C:'s files and the shots, by name.
struct RunOutputs {
  RunResult run;
  std::map<std::string, std::string> files, shots;
};

// Runs body with a trace, shots and the record of its keys, on a drive C: of
// its own that holds driveFiles (name and content) at the start.
inline RunOutputs RunRecorded(const std::function<void()>& body, Settings settings,
                              const std::map<std::string, std::string>& driveFiles = {}) {
  TempDir drive, shots;
  for (const auto& [name, bytes] : driveFiles) WriteFile(drive / name, bytes);
  settings.driveC = drive.path();
  settings.shotsDir = shots.path();
  settings.trace = true;
  settings.recordKeys = true;
  RunOutputs o;
  o.run = RunOnPc(body, settings);
  o.files = ReadFolder(drive.path());
  o.shots = ReadFolder(shots.path());
  return o;
}

// A live session on host (its keyboard typing at its times) and its replay:
// the same program headless, with the session's record of keys as its key
// script. Each run starts with the program's state as at its start.
struct Replayed {
  RunOutputs live, replay;
};
inline Replayed RecordAndReplay(const std::function<void()>& body, Host& host, Settings settings,
                                const std::map<std::string, std::string>& driveFiles = {}) {
  Replayed r;
  settings.host = &host;
  r.live = RunRecorded(body, settings, driveFiles);
  settings.host = nullptr;
  settings.keys = r.live.run.keys;
  r.replay = RunRecorded(body, settings, driveFiles);
  return r;
}

struct Outcome {
  int code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs a built program (by name, from the build's bin folder) in dir with the
// given settings added to a clean environment; whileRunning, when given, is
// called with its process id once it runs. QUARVEL_TEST_RUNNER, when set,
// names a program that runs it (an emulator for a build of another processor).
inline Outcome RunProgram(const std::string& binDir, const std::string& name, const std::string& dir,
                          const std::map<std::string, std::string>& env,
                          const std::vector<std::string>& args = {},
                          const std::function<void(pid_t)>& whileRunning = {}) {
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (s.rfind("PC_", 0) == 0 || s.rfind("DISPLAY=", 0) == 0 || s.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        s.rfind("XDG_CONFIG_HOME=", 0) == 0)
      continue;
    envStrings.push_back(s);
  }
  // No settings file of the user's: one only where the test names a folder.
  if (!env.count("XDG_CONFIG_HOME")) envStrings.push_back("XDG_CONFIG_HOME=" + dir + "/.no-settings");
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = binDir + "/" + name;
  std::vector<std::string> argStrings{exe};
  if (const char* runner = std::getenv("QUARVEL_TEST_RUNNER"); runner != nullptr && *runner != 0) {
    exe = runner;
    argStrings.insert(argStrings.begin(), exe);
  }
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
    if (whileRunning) whileRunning(pid);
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

// The pixels of a graphics screen.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row-major colour indices

  Picture() = default;
  explicit Picture(const Screen& s)
      : width(s.width), height(s.height), pixels(s.pixels.begin(), s.pixels.begin() + s.width * s.height) {}
  int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // The smallest box holding every pixel whose colour pick accepts, looked
  // for margin pixels inside the edges; left > right when there is none.
  struct Box {
    int left = std::numeric_limits<int>::max(), top = std::numeric_limits<int>::max(), right = -1, bottom = -1;
  };
  Box Extent(const std::function<bool(int colour)>& pick, int margin = 0) const {
    Box b;
    for (int y = margin; y < height - margin; ++y)
      for (int x = margin; x < width - margin; ++x)
        if (pick(At(x, y))) {
          b.left = std::min(b.left, x), b.right = std::max(b.right, x);
          b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
        }
    return b;
  }
  // The pixels of one colour, relative to (cx, cy).
  std::set<std::pair<int, int>> Pixels(int colour, int cx = 0, int cy = 0) const {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) == colour) s.insert({x - cx, y - cy});
    return s;
  }
};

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
