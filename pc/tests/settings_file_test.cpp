// The settings file, $XDG_CONFIG_HOME/quarvel/pc.conf: the same settings as
// the environment, which overrides it; a bad line names the file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "pc/config.h"
#include "pc/testing.h"

using namespace pc::testing;

namespace {

TEST(SettingsFile, WhereItIs) {
  const auto path = [](const std::map<std::string, std::string>& env) {
    return pc::SettingsFilePath(EnvOf(env));
  };
  EXPECT_EQ(path({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}), "/c/quarvel/pc.conf");
  EXPECT_EQ(path({{"HOME", "/h"}}), "/h/.config/quarvel/pc.conf");
  EXPECT_EQ(path({{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/h"}}), "/h/.config/quarvel/pc.conf") << "a relative one is ignored";
  EXPECT_EQ(path({{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}), "/h/.config/quarvel/pc.conf");
  EXPECT_EQ(path({}), "");
}

TEST(SettingsFile, ReadUnderTheEnvironment) {
  TempDir dir, home;
  std::filesystem::create_directories(dir / "quarvel");
  WriteFile(dir / "keys", "x<esc>");
  const std::string file = (dir / "quarvel/pc.conf");
  // HOME's file, read where XDG_CONFIG_HOME is not a full path.
  std::filesystem::create_directories(home / ".config/quarvel");
  WriteFile(home / ".config/quarvel/pc.conf", "PC_FPU=no\n");
  const std::string relative = std::filesystem::relative(dir.path()).string();
  const std::string relativeHome = std::filesystem::relative(home.path()).string();
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    const char* what;
    std::string text;                           // the file's lines
    std::map<std::string, std::string> env;     // besides XDG_CONFIG_HOME
    std::string error;                          // empty: read, and check holds
    std::function<bool(const pc::Config&)> check;
  } cases[] = {
      {"comments, blank lines and blanks around names and values",
       "# mine\n\n  PC_SCALE = pixel\r\nPC_FPU=no\n#PC_GRAPHICS=none\n", {}, "",
       [](const pc::Config& c) { return c.scale == pc::Scale::Pixel && !c.fpu && c.graphics == pc::GraphicsHw::Vga640x480; }},
      {"the environment overrides the file", "PC_FPU=no\nPC_UPLOAD_MS=7\n", {{"PC_FPU", "yes"}}, "",
       [](const pc::Config& c) { return c.fpu && c.uploadMs == 7; }},
      {"the environment's key script overrides the file's other one", "PC_KEYS_FILE=" + (dir / "keys") + "\n",
       {{"PC_KEYS", "ab"}}, "", [](const pc::Config& c) { return c.keys == pc::KeyScript("ab") && c.keysFile.empty(); }},
      {"a later line wins", "PC_FPU=no\nPC_FPU=yes\n", {}, "", [](const pc::Config& c) { return c.fpu; }},
      {"no file", "", {}, "", [](const pc::Config& c) { return c.fpu; }},
      {"a bad value", "# x\nPC_FULLSCREEN=yes\nPC_FPU=perhaps\n", {},
       file + ", line 3: PC_FPU: bad value \"perhaps\" (expected yes or no)", {}},
      {"a bad value the environment overrides", "PC_FPU=perhaps\n", {{"PC_FPU", "no"}}, "",
       [](const pc::Config& c) { return !c.fpu; }},
      {"no such setting", "PC_FPU=no\nPC_SCALLE=crt\n", {}, file + ", line 2: no setting \"PC_SCALLE\"", {}},
      {"a setting of the environment's own", "HOME=/x\n", {}, file + ", line 1: no setting \"HOME\"", {}},
      {"not NAME=value", "\nPC_FPU no\n", {}, file + ", line 2: not NAME=value: \"PC_FPU no\"", {}},
      {"both key scripts in the file", "PC_KEYS=x\nPC_KEYS_FILE=" + (dir / "keys") + "\n", {},
       file + ", line 2: PC_KEYS and PC_KEYS_FILE: set only one of them", {}},
      {"a bad key script", "PC_KEYS=<nokey>\n", {}, file + ", line 1: PC_KEYS: ", {}},
      {"the file's key script under the environment's other one", "PC_KEYS=ab\n", {{"PC_KEYS_FILE", dir / "keys"}},
       "", [&](const pc::Config& c) { return c.keys == pc::KeyScript("x<esc>") && c.keysFile == dir / "keys"; }},
      {"tabs around the name and the value", "\tPC_FPU\t=\tno\t\nPC_SCALE \t= crt\n", {}, "",
       [](const pc::Config& c) { return !c.fpu && c.scale == pc::Scale::Crt; }},
      {"blank lines of blanks and tabs, a comment after blanks", " \t\n\n \t# PC_FPU=perhaps\n", {}, "",
       [](const pc::Config& c) { return c.fpu; }},
      {"the last line without its line end", "PC_SCALE=crt\nPC_FPU=no", {}, "", [](const pc::Config& c) { return !c.fpu; }},
      {"= in a value", "PC_VIDEO=" + (dir / "a=b.mp4") + "\n", {}, "",
       [&](const pc::Config& c) { return c.videoPath == dir / "a=b.mp4"; }},
      {"# after a value is part of it", "PC_FPU=no # off\n", {}, file + ", line 1: PC_FPU: bad value \"no # off\"", {}},
      {"an empty value", "PC_SCALE=crt\nPC_FPU=\n", {}, file + ", line 2: PC_FPU: bad value \"\"", {}},
      {"an empty drive C: is the current folder", "PC_DRIVE_C=\n", {}, "",
       [&](const pc::Config& c) { return c.driveC == here; }},
      {"an empty name", "=no\n", {}, file + ", line 1: no setting \"\"", {}},
      {"a blank inside the name", "PC _FPU=no\n", {}, file + ", line 1: no setting \"PC _FPU\"", {}},
      {"a name in small letters", "pc_fpu=no\n", {}, file + ", line 1: no setting \"pc_fpu\"", {}},
      {"the later of two lines is the one at fault", "PC_FPU=no\nPC_FPU=perhaps\n", {},
       file + ", line 2: PC_FPU: bad value \"perhaps\"", {}},
      {"two outputs on one file: the line of the first named", "PC_TRACE=" + (dir / "out") + "\nPC_WAV=" + (dir / "out") + "\n",
       {}, file + ", line 2: PC_WAV and PC_TRACE: ", {}},
      {"a byte-order mark at the start", "\xEF\xBB\xBFPC_KEYS=x\n", {}, "",
       [](const pc::Config& c) { return c.keys == pc::KeyScript("x"); }},
      {"a byte-order mark further on, shown", "PC_FPU=no\n\xEF\xBB\xBFPC_KEYS=x\n", {},
       file + ", line 2: no setting \"\\xEF\\xBB\\xBFPC_KEYS\"", {}},
      {"CR LF throughout", "# x\r\nPC_FPU=no \r\nPC_SCALE=crt\r\n", {}, "",
       [](const pc::Config& c) { return !c.fpu && c.scale == pc::Scale::Crt; }},
      {"a NUL", std::string("PC_FPU=no\0x\n", 12), {}, file + ", line 1: a control byte in \"PC_FPU=no\\x00x\"", {}},
      {"lone CRs as line ends", "PC_FPU=no\rPC_KEYS=x\r", {},
       file + ", line 1: a control byte in \"PC_FPU=no\\x0DPC_KEYS=x\\x0D\"", {}},
      {"a CR before CR LF", "PC_FPU=no\r\nPC_SCALE=crt\r\r\n", {},
       file + ", line 2: a control byte in \"PC_SCALE=crt\\x0D\"", {}},
      {"an escape sequence", "PC_SCALE=crt\nPC_FPU=\x1B[2Jno\n", {},
       file + ", line 2: a control byte in \"PC_FPU=\\x1B[2Jno\"", {}},
      {"a control byte in a comment", "# \abell\n", {}, file + ", line 1: a control byte in \"# \\x07bell\"", {}},
      {"a DEL", "PC_FPU=no\x7F\n", {}, file + ", line 1: a control byte in \"PC_FPU=no\\x7F\"", {}},
      {"UTF-8 in a comment", "# Gr\xC3\xB6\xC3\x9F" "e\nPC_FPU=no\n", {}, "", [](const pc::Config& c) { return !c.fpu; }},
      {"UTF-8 in a bad value, shown", "PC_SCALE=sch\xC3\xA4rf\n", {},
       file + ", line 1: PC_SCALE: bad value \"sch\\xC3\\xA4rf\" (expected sharp, pixel, smooth or crt)", {}},
      {"UTF-8 in a path", "PC_TRACE=" + (dir / "Spur\xC3\xA4") + "\n", {}, "",
       [&](const pc::Config& c) { return c.tracePath == dir / "Spur\xC3\xA4"; }},
      {"an empty XDG_CONFIG_HOME: HOME's file", "PC_FPU=perhaps\n", {{"XDG_CONFIG_HOME", ""}, {"HOME", home.path()}}, "",
       [](const pc::Config& c) { return !c.fpu; }},
      {"a relative XDG_CONFIG_HOME: HOME's file", "PC_FPU=perhaps\n",
       {{"XDG_CONFIG_HOME", relative}, {"HOME", home.path()}}, "", [](const pc::Config& c) { return !c.fpu; }},
      {"a relative HOME: no file", "PC_FPU=perhaps\n", {{"XDG_CONFIG_HOME", relative}, {"HOME", relativeHome}}, "",
       [](const pc::Config& c) { return c.fpu; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file);
    if (!c.text.empty()) WriteFile(file, c.text);
    std::map<std::string, std::string> env = c.env;
    env.emplace("XDG_CONFIG_HOME", dir.path());
    std::string error;
    const auto config = ReadSettings(env, error);
    if (c.error.empty()) {
      ASSERT_TRUE(config) << error;
      EXPECT_TRUE(c.check(*config));
    } else {
      EXPECT_FALSE(config);
      EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    }
  }
  // The file holds at most 16 MiB.
  std::string longest = "PC_FPU=no\n#";
  longest.resize(size_t{16} << 20, '#');
  WriteFile(file, longest);
  std::string error;
  auto config = ReadSettings({{"XDG_CONFIG_HOME", dir.path()}}, error);
  ASSERT_TRUE(config) << error;
  EXPECT_FALSE(config->fpu);
  WriteFile(file, longest + "#");
  EXPECT_FALSE(ReadSettings({{"XDG_CONFIG_HOME", dir.path()}}, error));
  EXPECT_EQ(error, "the settings file " + file + " cannot be read (too long)");
  // The file's own name is shown as printable text too.
  std::filesystem::create_directories(dir / "e\x1Bx/quarvel");
  WriteFile(dir / "e\x1Bx/quarvel/pc.conf", "PC_FPU=perhaps\n");
  EXPECT_FALSE(ReadSettings({{"XDG_CONFIG_HOME", dir / "e\x1Bx"}}, error));
  EXPECT_EQ(error, dir.path() + "/e\\x1Bx/quarvel/pc.conf, line 1: PC_FPU: bad value \"perhaps\" (expected yes or no)");
  // A folder where the file would be cannot be read.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  EXPECT_FALSE(ReadSettings({{"XDG_CONFIG_HOME", dir.path()}}, error));
  EXPECT_EQ(error, "the settings file " + file + " cannot be read (not a file)");
}

#ifdef QUARVEL_BIN_DIR
// A real run reads the file of its environment's XDG_CONFIG_HOME; a bad line
// stops it with code 4 before anything runs.
TEST(SettingsFile, AProgramReadsItAndABadLineStopsIt) {
  TempDir config, dir;
  std::filesystem::create_directories(config / "quarvel");
  WriteFile(config / "quarvel/pc.conf", "PC_DISPLAY=headless\nPC_KEYS=x\nPC_TRACE=" + (dir / "trace") + "\n");
  Outcome o = RunProgram(QUARVEL_BIN_DIR, "ringe", dir.path(), {{"XDG_CONFIG_HOME", config.path()}});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(std::filesystem::exists(dir / "trace"));

  WriteFile(config / "quarvel/pc.conf", "PC_DISPLAY=headless\nPC_GRAPHICS=vga\n");
  std::filesystem::remove(dir / "trace");
  o = RunProgram(QUARVEL_BIN_DIR, "ringe", dir.path(), {{"XDG_CONFIG_HOME", config.path()}, {"PC_KEYS", "x"}});
  EXPECT_EQ(o.code, 4);
  EXPECT_EQ(o.err, "ringe: " + (config / "quarvel/pc.conf") +
                       ", line 2: PC_GRAPHICS: bad value \"vga\" (expected 640x480, 640x350, 640x200 or none)\n");

  // What a line holds reaches the terminal only as printable text.
  WriteFile(config / "quarvel/pc.conf", "PC_DISPLAY=headless\nPC_FPU=\x1B]0;title\a\n");
  o = RunProgram(QUARVEL_BIN_DIR, "ringe", dir.path(), {{"XDG_CONFIG_HOME", config.path()}, {"PC_KEYS", "x"}});
  EXPECT_EQ(o.code, 4);
  EXPECT_EQ(o.err, "ringe: " + (config / "quarvel/pc.conf") + ", line 2: a control byte in \"PC_FPU=\\x1B]0;title\\x07\"\n");
}
#endif

}  // namespace
