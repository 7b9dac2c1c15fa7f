// Words where something is missing: a run that goes on headless because no
// window can open says so first; a file a program opens that is not there is
// told once per name. The runs themselves are as they always were.
#include <gtest/gtest.h>

#include <filesystem>

#include "pc/testing.h"

using namespace pc::testing;

namespace {

#ifdef QUARVEL_BIN_DIR
TEST(Missing, TheDefaultModeSaysWhyItRunsHeadless) {
  TempDir noModule, dir;
  std::filesystem::copy_file(std::string(QUARVEL_BIN_DIR) + "/ringe", noModule / "ringe");
  const std::string headless = "); the run goes on headless\n";
  struct Case {
    const char* what;
    std::string bin;
    std::map<std::string, std::string> env;
    std::string err;  // all of standard error, or its start when it ends with headless
  } cases[] = {
      {"no display", QUARVEL_BIN_DIR, {{"PC_KEYS", "x"}},
       "ringe: no window (no display: neither DISPLAY nor WAYLAND_DISPLAY is set" + headless},
      {"no window module", noModule.path(), {{"PC_KEYS", "x"}, {"DISPLAY", ":0"}},
       "ringe: no window (the window cannot be loaded: "},
      {"headless asked for", QUARVEL_BIN_DIR, {{"PC_KEYS", "x"}, {"PC_DISPLAY", "headless"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = RunProgram(c.bin, "ringe", dir.path(), c.env);
    EXPECT_EQ(o.code, 0) << o.err;
    if (c.err.ends_with(headless) || c.err.empty()) {
      EXPECT_EQ(o.err, c.err);
    } else {
      EXPECT_TRUE(o.err.starts_with(c.err) && o.err.ends_with(headless)) << o.err;
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
  }
}

// A program without its video module (a package installed without
// quarvel-video) asked for a video: a bad setting, naming what is missing.
TEST(Missing, NoVideoModuleIsToldByName) {
  TempDir noModule, dir;
  std::filesystem::copy_file(std::string(QUARVEL_BIN_DIR) + "/ringe", noModule / "ringe");
  const Outcome o = RunProgram(noModule.path(), "ringe", dir.path(),
                               {{"PC_KEYS", "x"}, {"PC_DISPLAY", "headless"}, {"PC_VIDEO", "v.webm"}});
  EXPECT_EQ(o.code, 4);
  EXPECT_EQ(o.err, "ringe: PC_VIDEO: cannot record: the video module cannot be loaded: libpc_video.so is "
                   "not installed (the package quarvel-video has it)\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "v.webm"));
}

TEST(Missing, AFileThatIsNotThereIsToldWithDriveCsFolder) {
  TempDir dir;
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  const std::string onC = ": no such file on drive C: (the folder " + folder + ")\n";
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* keys;
    int code;
    std::string err;
  } cases[] = {
      {"palshow", {}, "x<esc>", 0, "palshow: c:\\X" + onC},
      {"palshow", {"nosuchfile.xyz"}, "x<esc>", 0, "palshow: nosuchfile.xyz" + onC},
      {"palshow", {"../../q/PHOTO"}, "x<esc>", 0, "palshow: ../../q/PHOTO" + onC},
      {"diashow", {}, "xa", 0, "diashow: mandl00v.PAL" + onC + "diashow: mandl00v.SCR" + onC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + (c.args.empty() ? "" : " " + c.args[0]));
    const Outcome o = RunProgram(QUARVEL_BIN_DIR, c.program, dir.path(),
                                 {{"PC_DISPLAY", "headless"}, {"PC_KEYS", c.keys}, {"PC_DRIVE_C", folder}}, c.args);
    EXPECT_EQ(o.code, c.code) << o.err;
    EXPECT_EQ(o.err, c.err);
  }
}
#endif

}  // namespace
