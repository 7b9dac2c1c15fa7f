#include <gtest/gtest.h>

#include <filesystem>

#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/config.h"
#include "pc/testing.h"

using namespace pc::testing;

namespace {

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
  };
  for (const auto& env : cases) {
    Outcome o = RunProgram(QUARVEL_BIN_DIR, "diashow", dir.path(), env);
    EXPECT_EQ(o.code, 4);
    EXPECT_NE(o.err.find(std::next(env.begin())->first), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  Outcome o = RunProgram(QUARVEL_BIN_DIR, "diashow", dir.path(), {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "x<nokey>"}});
  EXPECT_NE(o.err.find("position 2"), std::string::npos) << o.err;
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
}  // namespace
#endif
