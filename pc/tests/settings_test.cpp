#include <gtest/gtest.h>

#include <sys/time.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/config.h"
#include "pc/testing.h"

using namespace pc::testing;

namespace {

// One setting by its name, as a host takes one during a run (the page's
// scaling): the value goes in as from the environment; an unknown name or
// value is refused in one printable line and leaves the rest as it was.
TEST(Settings, OneByName) {
  struct Case {
    const char* name;
    const char* value;
    bool taken;
    const char* says;  // the error, when refused
  };
  const Case cases[] = {
      {"PC_SCALE", "crt", true, ""},
      {"PC_SCALE", "pixel", true, ""},
      {"PC_SPEED", "486", true, ""},
      {"PC_SCALE", "big", false, "PC_SCALE: bad value \"big\" (expected sharp, pixel, smooth or crt)"},
      {"PC_SCALE", "2", false, "PC_SCALE: bad value \"2\" (expected sharp, pixel, smooth or crt)"},  // no index
      {"PC_SCALE", "CRT", false, "PC_SCALE: bad value \"CRT\" (expected sharp, pixel, smooth or crt)"},
      {"PC_SCALE", "\x1B[2J", false, "PC_SCALE: bad value \"\\x1B[2J\" (expected sharp, pixel, smooth or crt)"},
      {"PC_SCALING", "crt", false, "no setting \"PC_SCALING\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    pc::Config config;
    config.scale = pc::Scale::Smooth;
    config.speed = pc::Speed::Pentium;
    std::string error;
    ASSERT_EQ(pc::ApplySetting(config, c.name, c.value, error), c.taken) << error;
    if (!c.taken) {
      EXPECT_EQ(error, c.says);
      EXPECT_EQ(config.scale, pc::Scale::Smooth);
      EXPECT_EQ(config.speed, pc::Speed::Pentium);
      continue;
    }
    const std::string v = c.value;
    if (std::string(c.name) == "PC_SPEED") EXPECT_EQ(config.speed, pc::Speed::I486);
    else EXPECT_EQ(config.scale, v == "crt" ? pc::Scale::Crt : pc::Scale::Pixel);
  }
}

TEST(Settings, GoodValues) {
  std::string error;
  auto c = ReadSettings({{"PC_DISPLAY", "headless"}, {"PC_GRAPHICS", "640x350"}, {"PC_FPU", "no"},
                 {"PC_UPLOAD_MS", "0"}, {"PC_DRIVE_C", "/tmp"}, {"PC_KEYS", "x"}},
                error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->display, pc::Display::Headless);
  EXPECT_EQ(c->graphics, pc::GraphicsHw::Ega640x350);
  EXPECT_FALSE(c->fpu);
  EXPECT_EQ(c->uploadMs, 0u);
  EXPECT_EQ(c->driveC, "/tmp");
  EXPECT_EQ(c->keys, pc::KeyScript("x"));
  EXPECT_EQ(c->scale, pc::Scale::Sharp);
  EXPECT_EQ(c->volume, 100u);
  EXPECT_FALSE(c->fullscreen);
  EXPECT_FALSE(c->capture4By3);
  EXPECT_EQ(c->captureDir, "");
  EXPECT_EQ(c->videoPath, "");
  EXPECT_EQ(c->speed, pc::Speed::Max);
  for (auto [value, speed] : {std::pair{"max", pc::Speed::Max}, {"386", pc::Speed::I386}, {"486", pc::Speed::I486},
                              {"pentium", pc::Speed::Pentium}}) {
    c = ReadSettings({{"PC_SPEED", value}}, error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->speed, speed) << value;
  }

  c = ReadSettings({{"PC_SCALE", "pixel"}, {"PC_FULLSCREEN", "yes"}, {"PC_CAPTURE_DIR", "/tmp/caps"},
            {"PC_CAPTURE_ASPECT", "4:3"}, {"PC_VIDEO", "run.mp4"}},
           error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->scale, pc::Scale::Pixel);
  EXPECT_TRUE(c->fullscreen);
  EXPECT_EQ(c->captureDir, "/tmp/caps");
  EXPECT_TRUE(c->capture4By3);
  EXPECT_EQ(c->videoPath, "run.mp4");
  c = ReadSettings({{"PC_SCALE", "smooth"}, {"PC_CAPTURE_ASPECT", "raw"}, {"PC_VIDEO", "/tmp/b.webm"}}, error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->scale, pc::Scale::Smooth);
  EXPECT_FALSE(c->capture4By3);
  c = ReadSettings({{"PC_SCALE", "crt"}, {"PC_VOLUME", "0"}}, error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->scale, pc::Scale::Crt);
  EXPECT_EQ(c->volume, 0u);
  c = ReadSettings({{"PC_VOLUME", "35"}}, error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->volume, 35u);
}

TEST(Settings, BadValuesNameTheSetting) {
  const std::map<std::string, std::string> bad[] = {
      {{"PC_DISPLAY", "tv"}},     {{"PC_GRAPHICS", "800x600"}}, {{"PC_FPU", "maybe"}},
      {{"PC_UPLOAD_MS", "-1"}},   {{"PC_UPLOAD_MS", "2ms"}},    {{"PC_KEYS", "a"}, {"PC_KEYS_FILE", "/x"}},
      {{"PC_KEYS_FILE", "/nonexistent/keys"}},
      {{"PC_SCALE", "big"}},      {{"PC_SCALE", ""}},           {{"PC_FULLSCREEN", "1"}},
      {{"PC_CAPTURE_ASPECT", "16:9"}}, {{"PC_VIDEO", "x.avi"}},  {{"PC_VIDEO", ".webm"}},
      {{"PC_VIDEO", "x.webm.gz"}}, {{"PC_SCALE", "CRT"}},   {{"PC_VOLUME", "101"}},
      {{"PC_VOLUME", "-5"}},      {{"PC_VOLUME", "50%"}},       {{"PC_VOLUME", ""}},
      {{"PC_SPEED", "586"}},      {{"PC_SPEED", "MAX"}},
  };
  for (const auto& env : bad) {
    std::string error;
    EXPECT_FALSE(ReadSettings(env, error));
    EXPECT_NE(error.find(env.rbegin()->first), std::string::npos) << error;
  }
}

// Every field of a configuration, to compare one with another.
std::string Describe(const pc::Config& c) {
  std::ostringstream o;
  o << "display " << static_cast<int>(c.display) << ", keys file \"" << c.keysFile << "\", shots \"" << c.shotsDir
    << "\", wav \"" << c.wavPath << "\", trace \"" << c.tracePath << "\", keys out \"" << c.keysOutPath
    << "\", drive C \"" << c.driveC << "\", graphics " << static_cast<int>(c.graphics) << ", fpu " << c.fpu
    << ", upload " << c.uploadMs << ", scale " << static_cast<int>(c.scale) << ", volume " << c.volume
    << ", fullscreen " << c.fullscreen << ", capture dir \"" << c.captureDir << "\", 4:3 " << c.capture4By3
    << ", video \"" << c.videoPath << "\", speed " << static_cast<int>(c.speed);
  return o.str();
}

// The defaults of the settings table, written out field by field.
pc::Config TableDefaults() {
  pc::Config c;
  c.display = pc::Display::Auto;
  c.keys = pc::KeyScript();
  c.keysFile = c.shotsDir = c.wavPath = c.tracePath = c.keysOutPath = c.captureDir = c.videoPath = "";
  c.driveC = std::filesystem::current_path().string();
  c.graphics = pc::GraphicsHw::Vga640x480;
  c.fpu = true;
  c.uploadMs = 2;
  c.scale = pc::Scale::Sharp;
  c.volume = 100;
  c.fullscreen = false;
  c.capture4By3 = false;
  c.speed = pc::Speed::Max;
  return c;
}

// Each setting's values, good and bad, from the environment and from the
// settings file (line 2, under a comment): a good one changes its own field
// of the defaults and nothing else; a bad one is one line that starts with
// the setting (after the file and line) in printable ASCII. "@" in a value
// stands for a scratch folder holding the file keys ("x<esc>").
TEST(Settings, EveryValueFromEitherSource) {
  enum Source { kEnv = 1, kFile = 2, kBoth = 3 };
  using Set = std::function<void(pc::Config&, const std::string& dir)>;
  struct Row {
    Source source;
    const char* name;
    std::string value;
    Set set;               // empty: a bad value
    const char* says = "";  // a bad value: the message also says this
  };
  const Set bad;
  const std::string n20 = "99999999999999999999";  // 20 digits, beyond 64 bits
  const Row rows[] = {
      {kBoth, "PC_DISPLAY", "window", [](auto& c, auto&) { c.display = pc::Display::Window; }},
      {kBoth, "PC_DISPLAY", "headless", [](auto& c, auto&) { c.display = pc::Display::Headless; }},
      {kBoth, "PC_DISPLAY", "", [](auto&, auto&) {}},  // as when unset: window where one opens
      {kBoth, "PC_DISPLAY", "tv", bad, "bad value \"tv\""},
      {kBoth, "PC_DISPLAY", "Headless", bad},
      {kBoth, "PC_KEYS", "x<esc>", [](auto& c, auto&) { c.keys = pc::KeyScript("x<esc>"); }},
      {kBoth, "PC_KEYS", "", [](auto&, auto&) {}},
      {kBoth, "PC_KEYS", "x<nokey>", bad, "position 2"},
      {kBoth, "PC_KEYS_FILE", "@/keys",
       [](auto& c, auto& dir) { c.keys = pc::KeyScript("x<esc>"), c.keysFile = dir + "/keys"; }},
      {kBoth, "PC_KEYS_FILE", "@", bad, "a folder"},
      {kBoth, "PC_KEYS_FILE", "@/none", bad, "cannot read"},
      {kBoth, "PC_KEYS_FILE", "", bad, "cannot read"},
      {kBoth, "PC_SHOTS", "@/shots", [](auto& c, auto& dir) { c.shotsDir = dir + "/shots"; }},
      {kBoth, "PC_SHOTS", "@/keys/shots", bad, "not a folder"},
      {kBoth, "PC_WAV", "@/a.wav", [](auto& c, auto& dir) { c.wavPath = dir + "/a.wav"; }},
      {kBoth, "PC_WAV", "@/none/a.wav", bad, "no folder"},
      {kBoth, "PC_TRACE", "@/trace", [](auto& c, auto& dir) { c.tracePath = dir + "/trace"; }},
      {kBoth, "PC_TRACE", "@", bad, "a folder"},
      {kBoth, "PC_KEYS_OUT", "@/keys.out", [](auto& c, auto& dir) { c.keysOutPath = dir + "/keys.out"; }},
      {kBoth, "PC_KEYS_OUT", "@", bad, "a folder"},
      {kBoth, "PC_DRIVE_C", "@", [](auto& c, auto& dir) { c.driveC = dir; }},
      {kBoth, "PC_DRIVE_C", "", [](auto&, auto&) {}},  // the current folder, as when unset
      {kBoth, "PC_DRIVE_C", "@/none", bad, "not a folder"},
      {kBoth, "PC_DRIVE_C", "@/keys", bad, "not a folder"},
      {kBoth, "PC_GRAPHICS", "640x480", [](auto& c, auto&) { c.graphics = pc::GraphicsHw::Vga640x480; }},
      {kBoth, "PC_GRAPHICS", "640x350", [](auto& c, auto&) { c.graphics = pc::GraphicsHw::Ega640x350; }},
      {kBoth, "PC_GRAPHICS", "640x200", [](auto& c, auto&) { c.graphics = pc::GraphicsHw::Cga640x200; }},
      {kBoth, "PC_GRAPHICS", "none", [](auto& c, auto&) { c.graphics = pc::GraphicsHw::None; }},
      {kBoth, "PC_GRAPHICS", "800x600", bad},
      {kBoth, "PC_GRAPHICS", "", bad},
      {kBoth, "PC_FPU", "yes", [](auto& c, auto&) { c.fpu = true; }},
      {kBoth, "PC_FPU", "no", [](auto& c, auto&) { c.fpu = false; }},
      {kBoth, "PC_FPU", "maybe", bad, "bad value \"maybe\" (expected yes or no)"},
      {kBoth, "PC_FPU", "NO", bad},
      {kBoth, "PC_FPU", "", bad, "bad value \"\""},
      {kBoth, "PC_UPLOAD_MS", "0", [](auto& c, auto&) { c.uploadMs = 0; }},
      {kBoth, "PC_UPLOAD_MS", "1000", [](auto& c, auto&) { c.uploadMs = 1000; }},
      {kBoth, "PC_UPLOAD_MS", "17", [](auto& c, auto&) { c.uploadMs = 17; }},
      {kBoth, "PC_UPLOAD_MS", "1001", bad, "from 0 to 1000"},
      {kBoth, "PC_UPLOAD_MS", "00002", [](auto& c, auto&) { c.uploadMs = 2; }},
      {kBoth, "PC_UPLOAD_MS", "000000000000000000000", [](auto& c, auto&) { c.uploadMs = 0; }},
      {kBoth, "PC_UPLOAD_MS", "0000000000000000001000", [](auto& c, auto&) { c.uploadMs = 1000; }},
      {kBoth, "PC_UPLOAD_MS", "00001001", bad},
      {kBoth, "PC_UPLOAD_MS", "99999999999999999999999", bad},
      {kBoth, "PC_UPLOAD_MS", "-1", bad},
      {kBoth, "PC_UPLOAD_MS", "+5", bad},
      {kBoth, "PC_UPLOAD_MS", "1e3", bad},
      {kBoth, "PC_UPLOAD_MS", "2ms", bad},
      {kBoth, "PC_UPLOAD_MS", "4294967297", bad},  // 2^32 + 1: 1 if cut to 32 bits
      {kBoth, "PC_UPLOAD_MS", n20, bad},
      {kBoth, "PC_UPLOAD_MS", "", bad},
      {kEnv, "PC_UPLOAD_MS", " 5", bad},  // the environment's value is taken as it is
      {kFile, "PC_UPLOAD_MS", "5 ", [](auto& c, auto&) { c.uploadMs = 5; }},  // the file's blanks are not part of it
      {kBoth, "PC_SCALE", "sharp", [](auto& c, auto&) { c.scale = pc::Scale::Sharp; }},
      {kBoth, "PC_SCALE", "pixel", [](auto& c, auto&) { c.scale = pc::Scale::Pixel; }},
      {kBoth, "PC_SCALE", "smooth", [](auto& c, auto&) { c.scale = pc::Scale::Smooth; }},
      {kBoth, "PC_SCALE", "crt", [](auto& c, auto&) { c.scale = pc::Scale::Crt; }},
      {kBoth, "PC_SCALE", "CRT", bad},
      {kBoth, "PC_SCALE", "", bad},
      {kBoth, "PC_SPEED", "max", [](auto& c, auto&) { c.speed = pc::Speed::Max; }},
      {kBoth, "PC_SPEED", "386", [](auto& c, auto&) { c.speed = pc::Speed::I386; }},
      {kBoth, "PC_SPEED", "486", [](auto& c, auto&) { c.speed = pc::Speed::I486; }},
      {kBoth, "PC_SPEED", "pentium", [](auto& c, auto&) { c.speed = pc::Speed::Pentium; }},
      {kBoth, "PC_SPEED", "586", bad},
      {kBoth, "PC_SPEED", "", bad},
      {kBoth, "PC_VOLUME", "0", [](auto& c, auto&) { c.volume = 0; }},
      {kBoth, "PC_VOLUME", "100", [](auto& c, auto&) { c.volume = 100; }},
      {kBoth, "PC_VOLUME", "35", [](auto& c, auto&) { c.volume = 35; }},
      {kBoth, "PC_VOLUME", "101", bad, "from 0 to 100"},
      {kBoth, "PC_VOLUME", "-5", bad},
      {kBoth, "PC_VOLUME", "50%", bad},
      {kBoth, "PC_VOLUME", n20, bad},
      {kBoth, "PC_VOLUME", "", bad},
      {kBoth, "PC_FULLSCREEN", "yes", [](auto& c, auto&) { c.fullscreen = true; }},
      {kBoth, "PC_FULLSCREEN", "no", [](auto& c, auto&) { c.fullscreen = false; }},
      {kBoth, "PC_FULLSCREEN", "1", bad},
      {kBoth, "PC_CAPTURE_DIR", "@/caps", [](auto& c, auto& dir) { c.captureDir = dir + "/caps"; }},
      {kBoth, "PC_CAPTURE_ASPECT", "raw", [](auto& c, auto&) { c.capture4By3 = false; }},
      {kBoth, "PC_CAPTURE_ASPECT", "4:3", [](auto& c, auto&) { c.capture4By3 = true; }},
      {kBoth, "PC_CAPTURE_ASPECT", "16:9", bad},
      {kBoth, "PC_CAPTURE_ASPECT", "", bad},
      {kBoth, "PC_VIDEO", "@/a.webm", [](auto& c, auto& dir) { c.videoPath = dir + "/a.webm"; }},
      {kBoth, "PC_VIDEO", "@/a.mp4", [](auto& c, auto& dir) { c.videoPath = dir + "/a.mp4"; }},
      {kBoth, "PC_VIDEO", "@/a.avi", bad},
      {kBoth, "PC_VIDEO", ".webm", bad},
      {kBoth, "PC_VIDEO", "a.webm.gz", bad},
      {kBoth, "PC_VIDEO", "", bad},
      // An environment may hold any byte but NUL: a message shows each as printable text.
      {kEnv, "PC_FPU", "\x1B[2Jno", bad, "bad value \"\\x1B[2Jno\""},
      {kEnv, "PC_TRACE", "@/\x1B[2J/trace", bad, "\\x1B[2J"},
      {kEnv, "PC_KEYS_FILE", "@/\x9B", bad, "cannot read \"" },
  };
  TempDir dir;
  WriteFile(dir / "keys", "x<esc>");
  std::filesystem::create_directories(dir / "xdg/quarvel");
  const std::string file = dir / "xdg/quarvel/pc.conf";
  for (const Row& row : rows) {
    std::string value = row.value;
    if (value.starts_with('@')) value.replace(0, 1, dir.path());
    for (const Source source : {kEnv, kFile}) {
      if (!(row.source & source)) continue;
      SCOPED_TRACE(std::string(source == kEnv ? "environment: " : "file: ") + row.name + "=" + value);
      std::map<std::string, std::string> env = {{"XDG_CONFIG_HOME", dir / "xdg"}};
      std::filesystem::remove(file);
      if (source == kEnv) env[row.name] = value;
      else WriteFile(file, std::string("# mine\n") + row.name + "=" + value + "\n");
      std::string error;
      const auto got = ReadSettings(env, error);
      if (row.set) {
        ASSERT_TRUE(got) << error;
        pc::Config want = TableDefaults();
        row.set(want, dir.path());
        EXPECT_EQ(Describe(*got), Describe(want));
        EXPECT_EQ(got->keys, want.keys);
        EXPECT_FALSE(Exists(dir / "shots") || Exists(dir / "a.wav") || Exists(dir / "trace")) << "made an output";
        continue;
      }
      ASSERT_FALSE(got);
      const std::string starts = (source == kFile ? file + ", line 2: " : "") + row.name + ": ";
      EXPECT_EQ(error.substr(0, starts.size()), starts) << error;
      EXPECT_NE(error.find(row.says), std::string::npos) << error;
      for (const char ch : error) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << error;
    }
  }
}

TEST(Settings, UnreadableScriptsAndClashingOutputsAreBadSettings) {
  TempDir dir;
  WriteFile(dir / "keys", "x");
  std::string deep = dir.path();
  while (deep.size() < 60000) deep += "/deeper";
  // Short of the longest path, but not with a shot's name added.
  std::string nearLimit = dir.path();
  while (nearLimit.size() < 4093 - 255) nearLimit += "/" + std::string(200, 'n');
  nearLimit += "/" + std::string(4093 - nearLimit.size() - 1, 'm');
  struct Case {
    std::map<std::string, std::string> env;
    const char* setting;
    const char* says;
  } cases[] = {
      {{{"PC_KEYS_FILE", dir.path()}}, "PC_KEYS_FILE", "a folder"},
      {{{"PC_KEYS_FILE", "/dev/zero"}}, "PC_KEYS_FILE", "position 16777217: expected the end of the script"},
      {{{"PC_KEYS_FILE", ""}}, "PC_KEYS_FILE", "cannot read"},
      {{{"PC_UPLOAD_MS", "1001"}}, "PC_UPLOAD_MS", "from 0 to 1000"},
      {{{"PC_SHOTS", deep}}, "PC_SHOTS", "too long"},
      {{{"PC_SHOTS", nearLimit}}, "PC_SHOTS", "too long for the shots' file names"},
      {{{"PC_SHOTS", dir / "keys/shots"}}, "PC_SHOTS", "not a folder"},
      {{{"PC_TRACE", dir / "out"}, {"PC_WAV", dir / "out"}}, "PC_WAV and PC_TRACE", "both name"},
      {{{"PC_TRACE", dir / "out"}, {"PC_WAV", dir.path() + "//./out"}}, "PC_WAV and PC_TRACE", "both name"},
      {{{"PC_KEYS_FILE", dir / "keys"}, {"PC_TRACE", dir / "keys"}}, "PC_KEYS_FILE and PC_TRACE", "both name"},
      {{{"PC_TRACE", dir.path()}}, "PC_TRACE", "a folder"},
      {{{"PC_KEYS_OUT", dir.path()}}, "PC_KEYS_OUT", "a folder"},
      {{{"PC_KEYS_FILE", dir / "keys"}, {"PC_KEYS_OUT", dir / "keys"}}, "PC_KEYS_FILE and PC_KEYS_OUT", "both name"},
      {{{"PC_KEYS_OUT", dir / "out"}, {"PC_TRACE", dir / "out"}}, "PC_TRACE and PC_KEYS_OUT", "both name"},
      {{{"PC_WAV", dir / "none/x.wav"}}, "PC_WAV", "no folder"},
      {{{"PC_DRIVE_C", dir / "none"}}, "PC_DRIVE_C", "not a folder"},
      {{{"PC_DRIVE_C", dir / "keys"}}, "PC_DRIVE_C", "not a folder"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadSettings(c.env, error)) << c.setting;
    EXPECT_EQ(error.rfind(c.setting, 0), 0u) << c.setting << " gave: " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  std::string error;
  auto c = ReadSettings({{"PC_KEYS_FILE", dir / "keys"}, {"PC_UPLOAD_MS", "1000"}, {"PC_TRACE", "/dev/null"},
                 {"PC_WAV", "/dev/null"}},
                error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->keys, pc::KeyScript("x"));
  EXPECT_EQ(c->uploadMs, 1000u);
}

// A file that fails as it is read (here /proc/self/mem, whose first page is
// not mapped) is refused with the reason, whether a key script or the
// settings file; the settings file is an input no output may name, a FIFO is
// not waited on, and a clash of two outputs names the line of the file's one.
TEST(Settings, FilesThatFailToReadAndTheSettingsFileItself) {
  TempDir dir;
  const std::string conf = dir / "xdg/quarvel/pc.conf";
  std::filesystem::create_directories(dir / "xdg/quarvel");
  std::string error;
  EXPECT_FALSE(ReadSettings({{"PC_KEYS_FILE", "/proc/self/mem"}}, error));
  EXPECT_EQ(error, "PC_KEYS_FILE: cannot read \"/proc/self/mem\" (Input/output error)");
  std::filesystem::create_symlink("/proc/self/mem", conf);
  EXPECT_FALSE(ReadSettings({{"XDG_CONFIG_HOME", dir / "xdg"}}, error));
  EXPECT_EQ(error, "the settings file " + conf + " cannot be read (Input/output error)");
  std::filesystem::remove(conf);
  ASSERT_EQ(::mkfifo(conf.c_str(), 0666), 0);
  EXPECT_FALSE(ReadSettings({{"XDG_CONFIG_HOME", dir / "xdg"}}, error));
  EXPECT_EQ(error, "the settings file " + conf + " cannot be read (not a file)");
  std::filesystem::remove(conf);
  WriteFile(conf, "PC_FPU=yes\n\nPC_TRACE=" + (dir / "out") + "\n");
  EXPECT_FALSE(ReadSettings({{"XDG_CONFIG_HOME", dir / "xdg"}, {"PC_KEYS_OUT", conf}}, error));
  EXPECT_EQ(error, "PC_KEYS_OUT and the settings file " + conf + ": both name the file \"" + conf + "\"");
  EXPECT_EQ(ReadFile(conf), "PC_FPU=yes\n\nPC_TRACE=" + (dir / "out") + "\n");
  EXPECT_FALSE(ReadSettings({{"XDG_CONFIG_HOME", dir / "xdg"}, {"PC_WAV", dir / "out"}}, error));
  EXPECT_EQ(error, conf + ", line 3: PC_WAV and PC_TRACE: both name the file \"" + (dir / "out") + "\"");
}

// A script from a pipe (a shell's <(...)) is read to the pipe's end.
TEST(Settings, AKeyScriptFileMayBeAPipe) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "keys").c_str(), 0666), 0);
  // The script waits in the pipe, its writer gone: the pipe ends after it.
  const int keep = ::open((dir / "keys").c_str(), O_RDONLY | O_NONBLOCK);
  const int writer = ::open((dir / "keys").c_str(), O_WRONLY);
  ASSERT_EQ(::write(writer, "x\n<esc>", 7), 7);
  ::close(writer);
  std::string error;
  auto c = ReadSettings({{"PC_KEYS_FILE", dir / "keys"}}, error);
  ::close(keep);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->keys, pc::KeyScript("x<esc>"));

  // A writer that is slow to start writing (a shell's <(sleep 1; echo x)) is waited for.
  const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);  // a reader that gave up: a failed write, told below
  std::thread slow([path = dir / "keys"] {
    const int fd = ::open(path.c_str(), O_WRONLY);  // there once the reader opens
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(::write(fd, "y", 1), 1);
    ::close(fd);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the writer waits in its open
  c = ReadSettings({{"PC_KEYS_FILE", dir / "keys"}}, error);
  slow.join();
  std::signal(SIGPIPE, oldPipe);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->keys, pc::KeyScript("y"));

  // A signal that ends the run, while the pipe's writer keeps it waiting,
  // ends the read: the script is refused, not taken as far as it came.
  struct sigaction ending {}, old {};
  ending.sa_handler = [](int) {};  // no SA_RESTART: the read returns EINTR
  sigaction(SIGALRM, &ending, &old);
  const int holder = ::open((dir / "keys").c_str(), O_RDWR);  // a writer that writes nothing
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::write(holder, "z", 1), 1);
  itimerval soon{{0, 100000}, {0, 100000}};  // again and again, should the first come before the read
  setitimer(ITIMER_REAL, &soon, nullptr);
  c = ReadSettings({{"PC_KEYS_FILE", dir / "keys"}}, error);
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  ::close(holder);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_FALSE(c);
  EXPECT_EQ(error, "PC_KEYS_FILE: cannot read \"" + (dir / "keys") + "\" (ended by a signal)");
}

#ifdef QUARVEL_BIN_DIR
// A refused run leaves every output as it was: nothing made, nothing emptied.
TEST(Settings, ARefusedRunChangesNoOutput) {
  TempDir dir;
  WriteFile(dir / "trace", "old trace\n");
  WriteFile(dir / "sound.wav", "old sound");
  WriteFile(dir / "keys.out", "old keys\n");
  const std::map<std::string, std::string> bad[] = {
      {{"PC_FPU", "perhaps"}},
      {{"PC_KEYS", "x<nokey>"}},
      {{"PC_KEYS_FILE", dir.path()}},
      {{"PC_GRAPHICS", "800x600"}},
  };
  for (const auto& extra : bad) {
    std::map<std::string, std::string> env = {{"PC_DISPLAY", "headless"},      {"PC_TRACE", dir / "trace"},
                                              {"PC_WAV", dir / "sound.wav"},   {"PC_SHOTS", dir / "shots/new"},
                                              {"PC_KEYS_OUT", dir / "keys.out"}};
    env.insert(extra.begin(), extra.end());
    Outcome o = RunProgram(QUARVEL_BIN_DIR, "diashow", dir.path(), env);
    EXPECT_EQ(o.code, 4) << extra.begin()->first;
    EXPECT_EQ(ReadFile(dir / "trace"), "old trace\n");
    EXPECT_EQ(ReadFile(dir / "sound.wav"), "old sound");
    EXPECT_EQ(ReadFile(dir / "keys.out"), "old keys\n");
    EXPECT_FALSE(Exists(dir / "shots"));
  }
}

TEST(Settings, ABadSettingOrScriptStopsTheRunWithCode4) {
  TempDir dir;
  const std::map<std::string, std::string> cases[] = {
      {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "x<nokey>"}},
      {{"PC_DISPLAY", "headless"}, {"PC_FPU", "perhaps"}},
      {{"PC_DISPLAY", "headless"}, {"PC_TRACE", "/nonexistent/dir/trace"}},
      {{"PC_DISPLAY", "headless"}, {"PC_DRIVE_C", "/nonexistent"}},
      {{"PC_DISPLAY", "headless"}, {"PC_UPLOAD_MS", "99999999999999999999"}},  // not an abort (134)
  };
  for (const auto& env : cases) {
    Outcome o = RunProgram(QUARVEL_BIN_DIR, "diashow", dir.path(), env);
    EXPECT_EQ(o.code, 4);
    EXPECT_NE(o.err.find(std::next(env.begin())->first), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  Outcome o = RunProgram(QUARVEL_BIN_DIR, "diashow", dir.path(), {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "x<nokey>"}});
  EXPECT_NE(o.err.find("position 2"), std::string::npos) << o.err;
  // A path with escape bytes reaches the terminal as printable text.
  o = RunProgram(QUARVEL_BIN_DIR, "fraktal", dir.path(), {{"PC_DISPLAY", "headless"}, {"PC_TRACE", dir / "\x1B[2J/X"}});
  EXPECT_EQ(o.code, 4);
  EXPECT_EQ(o.err, "fraktal: PC_TRACE: cannot write \"" + (dir / "\\x1B[2J/X") + "\" (no folder \"" +
                       (dir / "\\x1B[2J") + "\")\n");
}
#endif

#ifdef QUARVEL_BIN_DIR
// A program whose window module is missing: asked for a window it stops with
// code 4 and the loader's reason; left to choose, it runs headless.
TEST(Settings, WithoutTheWindowModuleOnlyHeadlessRuns) {
  TempDir bin, dir;
  std::filesystem::copy_file(std::string(QUARVEL_BIN_DIR) + "/diashow", bin / "diashow");
  Outcome o = RunProgram(bin.path(), "diashow", dir.path(), {{"PC_DISPLAY", "window"}, {"DISPLAY", ":0"}});
  EXPECT_EQ(o.code, 4);
  EXPECT_NE(o.err.find("the window cannot be loaded"), std::string::npos) << o.err;
  o = RunProgram(bin.path(), "diashow", dir.path(), {{"DISPLAY", ":0"}});
  EXPECT_EQ(o.code, 3) << o.err;  // headless: the empty key script is used up at the first wait
}
#endif

}  // namespace

#ifdef QUARVEL_BIN_DIR
namespace {
TEST(CommandLine, WordsAreSplitAtBlanksAsDosDoes) {
  TempDir dir;
  Outcome o = RunProgram(QUARVEL_BIN_DIR, "palshow", dir.path(),
                         {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "x"}, {"PC_TRACE", dir / "trace"}},
                         {"", " pic\tother"});
  EXPECT_EQ(o.code, 3);
  EXPECT_NE(ReadFile(dir / "trace").find("open pic read"), std::string::npos);
}

// A word starting with -- (other than --help or --version alone) or -h is a
// mistyped option: one line naming it and --help, code 2, and nothing runs,
// so fraktal's C:\X and the trace stay as they were.
TEST(CommandLine, AnOptionNotTakenIsAUsageError) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* named;  // empty: not an option; the program runs
  } cases[] = {
      {"fraktal", {"--versoin"}, "--versoin"},
      {"fraktal", {"-h"}, "-h"},
      {"palshow", {"--bogus"}, "--bogus"},
      {"palshow", {"pic", "--bogus"}, "--bogus"},
      {"fraktal", {"--help", "x"}, "--help"},
      {"fraktal", {" --versoin"}, "--versoin"},  // DOS's words: split at the blank
      {"diashow", {"--"}, "--"},
      {"unkraut", {"--version=1"}, "--version=1"},
      {"ringe", {"-h"}, "-h"},
      {"palshow", {"-x"}, ""},  // a DOS name, as far as palshow knows
      {"palshow", {"-hx"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args[0]);
    TempDir dir;
    WriteFile(dir / "X", "old");
    Outcome o = RunProgram(QUARVEL_BIN_DIR, c.program, dir.path(),
                           {{"PC_DISPLAY", "headless"}, {"PC_DRIVE_C", dir.path()}, {"PC_TRACE", dir / "trace"}}, c.args);
    if (*c.named == '\0') {
      EXPECT_EQ(o.code, 3) << o.err;  // it ran, and waited for a key
      continue;
    }
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err, std::string(c.program) + ": bad argument \"" + c.named + "\"; " + c.program +
                         " --help shows the usage\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ReadFile(dir / "X"), "old");
    EXPECT_FALSE(Exists(dir / "trace"));
  }
}
}  // namespace
#endif
