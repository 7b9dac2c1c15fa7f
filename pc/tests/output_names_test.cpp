// What an output's name may already be, and what a run then does with it: it
// replaces only a regular file or a new name, never blocks, never writes one
// file for two outputs, and a refused start changes nothing at all.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "pc/testing.h"

using namespace pc::testing;
namespace fs = std::filesystem;

namespace {

#ifdef QUARVEL_BIN_DIR

bool HaveVideo() { return Exists(std::string(QUARVEL_BIN_DIR) + "/libpc_video.so"); }

// One output, set to the name N in the run's folder (the video's N.webm):
// the setting and the program that runs with it.
struct Output {
  const char* what;
  const char* program;  // fraktal writes its picture file X on drive C:
  const char* name;     // the name the output takes
  std::map<std::string, std::string> env;
};

const Output kOutputs[] = {
    {"PC_TRACE", "palshow", "N", {{"PC_TRACE", "N"}}},
    {"PC_WAV", "palshow", "N", {{"PC_WAV", "N"}}},
    {"PC_KEYS_OUT", "palshow", "N", {{"PC_KEYS_OUT", "N"}}},
    {"PC_VIDEO", "palshow", "N.webm", {{"PC_VIDEO", "N.webm"}}},
    {"PC_SHOTS", "palshow", "N", {{"PC_SHOTS", "N"}}},
    {"drive C:'s X", "fraktal", "d/X", {{"PC_DRIVE_C", "d"}}},
};

Outcome RunWithOutput(const TempDir& dir, const Output& out) {
  std::map<std::string, std::string> env = out.env;
  env["PC_DISPLAY"] = "headless";
  env["PC_KEYS"] = "x";
  return RunProgram(QUARVEL_BIN_DIR, out.program, dir.path(), env);
}

// Each kind of name against each output: the name is still what it was (no
// device, FIFO, socket, folder or link is replaced by a file), and where the
// output cannot use it the start is refused with nothing changed anywhere.
TEST(OutputNames, NoOutputReplacesWhatItMustNot) {
  // What an output does with each kind: refused (exit 4) or used as it is.
  enum Use { Refused, Used };
  const auto expected = [](const Output& out, NodeKind kind) {
    const std::string w = out.what;
    if (w == "drive C:'s X") return Used;  // the program cannot open it, or (a link inside) writes through
    switch (kind) {
      case NodeKind::Device: return w == "PC_TRACE" || w == "PC_WAV" || w == "PC_KEYS_OUT" ? Used : Refused;
      case NodeKind::Fifo:    // no reader: refused, never waited for
      case NodeKind::Socket: return Refused;
      case NodeKind::Folder: return w == "PC_SHOTS" ? Used : Refused;
      case NodeKind::DanglingLink: return w == "PC_SHOTS" ? Refused : Used;  // a file is made where it points
    }
    return Refused;
  };
  std::set<std::string> skipped;
  for (const NodeKind kind : kNodeKinds) {
    for (const Output& out : kOutputs) {
      if (std::string(out.what) == "PC_VIDEO" && !HaveVideo()) continue;
      TempDir dir;
      fs::create_directory(dir / "d");
      if (!MakeNode(kind, dir / out.name)) {
        skipped.insert(KindName(kind));
        continue;
      }
      const std::string what = std::string(out.what) + " on " + KindName(kind);
      const Node before = Look(dir / out.name);
      const auto all = LookAll(dir.path());
      const Outcome o = RunWithOutput(dir, out);
      EXPECT_EQ(Look(dir / out.name), before) << what;
      if (expected(out, kind) == Refused) {
        EXPECT_EQ(o.code, 4) << what << ": " << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << what << ": " << o.err;
        EXPECT_NE(o.err.find(out.what), std::string::npos) << what << ": " << o.err;
        EXPECT_EQ(LookAll(dir.path()), all) << what << ": a refused start changes nothing";
      } else {
        EXPECT_NE(o.code, 4) << what << ": " << o.err;
      }
    }
  }
  if (!skipped.empty()) std::cout << "not made here (needs root): " << *skipped.begin() << "\n";
}

// The drive's own kinds: a link that stays on the drive is written through,
// one that leads off it is not opened, a file with a second name is replaced
// by a new one (the other name keeps its bytes).
TEST(OutputNames, DriveFilesAndTheirLinks) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> make;
    const char* unchanged;  // a file that keeps its bytes
    bool written;           // X (or the file it leads to) holds the picture
  };
  const Case cases[] = {
      {"a link inside the drive", [](const TempDir& d) { fs::create_symlink("pic", d / "d/X"); }, nullptr, true},
      {"a link outside the drive", [](const TempDir& d) { fs::create_symlink("../secret", d / "d/X"); }, "secret", false},
      {"a hard link to outside", [](const TempDir& d) { fs::create_hard_link(d / "secret", d / "d/X"); }, "secret", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directory(dir / "d");
    WriteFile(dir / "secret", "secret");
    c.make(dir);
    const Outcome o = RunWithOutput(dir, kOutputs[std::size(kOutputs) - 1]);  // drive C:'s X
    EXPECT_NE(o.code, 4) << c.what << ": " << o.err;
    if (c.unchanged) {
      EXPECT_EQ(ReadFile(dir / c.unchanged), "secret") << c.what;
    }
    const std::string picture = Exists(dir / "d/pic") ? ReadFile(dir / "d/pic") : ReadFile(dir / "d/X");
    EXPECT_EQ(picture.size() == 787200, c.written) << c.what;
  }
}

// The shot folder's own links and hard links, as the drive's: a link that
// stays in the folder is written through, one that leads out is not (the
// shot fails, told once), a shot's name with a second name (a hard link) is
// replaced by a new file.
TEST(OutputNames, ShotsFollowTheDrivesRulesForLinks) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> make;
    const char* png;  // a shot's file (under s/) that holds a PNG afterwards
    bool fails;       // the shots are given up with a line on standard error
  };
  const Case cases[] = {
      {"a link out of the folder", [](const TempDir& d) { fs::create_symlink("../outside", d / "s/0001.png"); },
       nullptr, true},
      {"a text shot's link to a new file out of the folder",
       [](const TempDir& d) { fs::create_symlink("../made", d / "s/0001.txt"); }, nullptr, true},
      {"a hard link to a file outside", [](const TempDir& d) { fs::create_hard_link(d / "outside", d / "s/end.png"); },
       "end.png", false},
      {"a link inside the folder", [](const TempDir& d) { fs::create_symlink("kept.png", d / "s/0001.png"); },
       "kept.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directory(dir / "s");
    WriteFile(dir / "outside", "secret");
    WriteFile(dir / "s/kept.png", "old");
    c.make(dir);
    const Outcome o = RunProgram(QUARVEL_BIN_DIR, "palshow", dir.path(),
                                 {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "x"}, {"PC_SHOTS", "s"}});
    EXPECT_EQ(o.code, 3) << o.err;
    EXPECT_TRUE(ReadFile(dir / "outside") == "secret") << "written through a link onto a file outside";
    EXPECT_FALSE(Exists(dir / "made"));
    EXPECT_EQ(o.err.find("PC_SHOTS: cannot write the shot") != std::string::npos, c.fails) << o.err;
    if (c.png) {
      EXPECT_TRUE(ReadFile(dir / (std::string("s/") + c.png)).substr(0, 4) == "\x89PNG") << c.png;
    }
  }
}

// Two outputs on one file, however it is named: refused before anything is made.
TEST(OutputNames, TwoOutputsNamingOneFileAreRefused) {
  struct Case {
    const char* program;
    std::map<std::string, std::string> env;
    std::function<void(const TempDir&)> make;
  };
  const auto none = [](const TempDir&) {};
  const Case cases[] = {
      {"palshow", {{"PC_TRACE", "t"}, {"PC_WAV", "./t"}}, none},
      {"palshow", {{"PC_TRACE", "t"}, {"PC_WAV", "tl"}}, [](const TempDir& d) { fs::create_symlink("t", d / "tl"); }},
      {"palshow", {{"PC_SHOTS", "s"}, {"PC_TRACE", "s/end.png"}}, none},
      {"palshow", {{"PC_SHOTS", "s"}, {"PC_WAV", "s/0003.txt"}}, none},
      {"palshow", {{"PC_SHOTS", "s2"}, {"PC_TRACE", "s2"}}, none},
      {"palshow", {{"PC_VIDEO", "v.webm"}, {"PC_TRACE", "v.webm"}}, none},
      {"palshow", {{"PC_VIDEO", "file:a.webm"}, {"PC_TRACE", "file:a.webm"}}, none},
      {"fraktal", {{"PC_DRIVE_C", "d"}, {"PC_WAV", "d/x"}}, none},
      {"fraktal", {{"PC_DRIVE_C", "d"}, {"PC_TRACE", "d/X"}}, none},
      {"fraktal", {{"PC_TRACE", "X"}}, none},  // drive C: is the current folder
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directory(dir / "d");
    c.make(dir);
    const auto before = LookAll(dir.path());
    std::map<std::string, std::string> env = c.env;
    env["PC_DISPLAY"] = "headless";
    env["PC_KEYS"] = "x";
    const Outcome o = RunProgram(QUARVEL_BIN_DIR, c.program, dir.path(), env);
    std::string what = c.program;
    for (const auto& [k, v] : c.env) what += " " + k + "=" + v;
    EXPECT_EQ(o.code, 4) << what << ": " << o.err;
    EXPECT_NE(o.err.find("both name the file"), std::string::npos) << what << ": " << o.err;
    EXPECT_EQ(LookAll(dir.path()), before) << what;
  }
}

// An output may not name a file the run reads: the settings file (there or
// not: a trace there would stop every later run), the key script, a
// program's input on drive C: (palshow's picture, the one its command line
// names, diashow's slides; DOS's names case-insensitively). Exit 4, nothing
// made or changed.
TEST(OutputNames, AnOutputNamingAFileTheRunReadsIsRefused) {
  struct Case {
    const char* program;
    std::map<std::string, std::string> env;  // "@" stands for the run's folder
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"palshow", {{"XDG_CONFIG_HOME", "@/cfg"}, {"PC_TRACE", "cfg/quarvel/pc.conf"}}, {}},
      {"palshow", {{"XDG_CONFIG_HOME", "@/new"}, {"PC_WAV", "new/quarvel/pc.conf"}}, {}},
      {"fraktal", {{"XDG_CONFIG_HOME", "@/cfg"}, {"PC_KEYS_OUT", "@/cfg/quarvel/pc.conf"}}, {}},
      {"palshow", {{"PC_KEYS_FILE", "keys"}, {"PC_KEYS_OUT", "./keys"}}, {}},
      {"palshow", {{"PC_DRIVE_C", "C"}, {"PC_KEYS_OUT", "C/x"}}, {}},
      {"palshow", {{"PC_DRIVE_C", "C"}, {"PC_TRACE", "C/pic"}}, {"c:\\PIC"}},
      {"palshow", {{"PC_WAV", "pic"}}, {"@/pic"}},
      {"diashow", {{"PC_DRIVE_C", "C"}, {"PC_TRACE", "C/mandl00v.scr"}}, {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto here = [&](std::string v) {
      if (v[0] == '@') v = dir.path() + v.substr(1);
      return v;
    };
    fs::create_directories(dir / "cfg/quarvel");
    fs::create_directories(dir / "new/quarvel");
    fs::create_directories(dir / "C");
    WriteFile(dir / "cfg/quarvel/pc.conf", "PC_VOLUME=50\n");
    WriteFile(dir / "keys", "x");
    for (const char* f : {"C/X", "C/PIC", "pic", "C/MANDL00V.SCR"}) WriteFile(dir / f, std::string(787200, '\7'));
    const auto before = LookAll(dir.path());
    std::map<std::string, std::string> env = {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "x"}};
    for (const auto& [k, v] : c.env) env[k] = here(v);
    if (c.env.count("PC_KEYS_FILE")) env.erase("PC_KEYS");
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(here(a));
    std::string what = c.program;
    for (const auto& [k, v] : c.env) what += " " + k + "=" + v;
    for (const std::string& a : c.args) what += " " + a;
    const Outcome o = RunProgram(QUARVEL_BIN_DIR, c.program, dir.path(), env, args);
    EXPECT_EQ(o.code, 4) << what << ": " << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << what << ": " << o.err;
    EXPECT_NE(o.err.find("both name the file"), std::string::npos) << what << ": " << o.err;
    EXPECT_TRUE(LookAll(dir.path()) == before) << what << ": a refused start changes nothing";
  }
}

// A refused start leaves every output that was there byte for byte as it
// was: the trace, the sound, the video, the shots and drive C:'s picture.
TEST(OutputNames, ARefusedStartLeavesEveryOutputAsItWas) {
  const std::map<std::string, std::string> refusals[] = {
      {{"PC_FPU", "perhaps"}},
      {{"PC_KEYS", "x<nokey>"}},
      {{"PC_CAPTURE_DIR", "d/X/sub"}},
      {{"PC_KEYS_FILE", "keys"}},  // and PC_KEYS: both set
  };
  const char* fifoOutputs[] = {"PC_TRACE", "PC_WAV"};  // a FIFO without a reader, met after the others
  std::vector<std::map<std::string, std::string>> all(std::begin(refusals), std::end(refusals));
  for (const char* f : fifoOutputs) all.push_back({{f, "fifo"}});
  for (const auto& refusal : all) {
    TempDir dir;
    fs::create_directories(dir / "s");
    fs::create_directories(dir / "d");
    for (const char* f : {"t", "w.wav", "v.webm", "s/0001.png", "s/end.png", "s/end.txt", "d/X", "keys"})
      WriteFile(dir / f, std::string("old ") + f);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    std::map<std::string, std::string> env = {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "x"},       {"PC_TRACE", "t"},
                                              {"PC_WAV", "w.wav"},        {"PC_SHOTS", "s"},       {"PC_DRIVE_C", "d"}};
    if (HaveVideo()) env["PC_VIDEO"] = "v.webm";
    for (const auto& [k, v] : refusal) env[k] = v;
    const auto before = LookAll(dir.path());
    const Outcome o = RunProgram(QUARVEL_BIN_DIR, "fraktal", dir.path(), env);
    EXPECT_EQ(o.code, 4) << refusal.begin()->first << ": " << o.err;
    EXPECT_EQ(LookAll(dir.path()), before) << refusal.begin()->first;
  }
}

// A video is a file name: never a URL, never standard output.
TEST(OutputNames, AVideoNameIsAFileNeverAUrl) {
  if (!HaveVideo()) GTEST_SKIP() << "this build has no video module";
  TempDir dir;
  const Outcome o = RunProgram(QUARVEL_BIN_DIR, "palshow", dir.path(),
                               {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "x"}, {"PC_VIDEO", "pipe:1.webm"}});
  EXPECT_EQ(o.code, 3) << o.err;
  EXPECT_EQ(o.out, "") << "nothing on standard output";
  EXPECT_EQ(ReadFile(dir / "pipe:1.webm").substr(0, 4), "\x1A\x45\xDF\xA3") << "a WebM file of that name";
}

// The first signal ends a run even while its key script is read from a pipe
// whose writer stays silent.
TEST(OutputNames, TheFirstSignalEndsARunWaitingForItsScript) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "keys").c_str(), 0666), 0);
  const int writer = ::open((dir / "keys").c_str(), O_RDWR);  // there, and silent
  ASSERT_GE(writer, 0);
  const Outcome o = RunProgram(QUARVEL_BIN_DIR, "palshow", dir.path(),
                               {{"PC_DISPLAY", "headless"}, {"PC_KEYS_FILE", "keys"}, {"PC_TRACE", "t"}}, {},
                               [](pid_t pid) {
                                 usleep(300000);
                                 kill(pid, SIGTERM);
                               });
  ::close(writer);
  EXPECT_EQ(o.code, 255) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_FALSE(Exists(dir / "t")) << "the run had not started";
}

// Runs a shell command in a private mount namespace of its own; false when
// this process may not make one (not root, no unshare, or a root folder that
// is no mount point, as in a plain chroot).
bool InOwnMounts(const std::string& command, Outcome& o, const TempDir& dir) {
  if (std::getenv("QUARVEL_TEST_RUNNER")) return false;  // an emulator reads /proc itself
  if (std::system("unshare -m --propagation private true 2>/dev/null") != 0) return false;
  o = RunProgram("/usr/bin", "unshare", dir.path(), {}, {"-m", "--propagation", "private", "sh", "-c", command});
  return true;
}

// Without /proc the program's own folder cannot be known: the window module
// is then looked for only where it was installed, never relative to the
// current folder or along the library path.
TEST(OutputNames, WithoutProcModulesComeOnlyFromTheInstalledPath) {
  TempDir dir;
  fs::create_directories(dir / "lib/quarvel");
  fs::create_directories(dir / "work");
  for (const char* p : {"lib/quarvel/libpc_window.so", "work/libpc_window.so"}) WriteFile(dir / p, "not a library");
  Outcome o;
  const std::string run = "umount -l /proc && cd work && PC_DISPLAY=window DISPLAY=:0 " + std::string(QUARVEL_BIN_DIR) +
                          "/palshow";
  if (!InOwnMounts(run, o, dir)) GTEST_SKIP() << "cannot make a private mount namespace here (needs root, unshare and / a mount point)";
#if !defined(__SANITIZE_ADDRESS__)  // the leak check at the end needs /proc, and fails the exit code without it
  EXPECT_EQ(o.code, 4) << o.err;
#endif
  EXPECT_NE(o.err.find("the window cannot be loaded"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("not a library"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("invalid ELF header"), std::string::npos) << "a module beside the current folder was tried: " << o.err;
  EXPECT_EQ(o.err.find("file too short"), std::string::npos) << "a module beside the current folder was tried: " << o.err;
}

// Two names for one file that only opening shows: a bind mount. Refused by
// device and inode (exit 4), the file made for the first name taken back.
TEST(OutputNames, OutputsOnOneFileThroughABindMountAreRefused) {
  const std::string bin = QUARVEL_BIN_DIR;
  const struct {
    const char* env;
    const char* program;
    bool picture;  // a/X is palshow's picture
  } runs[] = {
      {"PC_TRACE=a/t PC_WAV=b/t", "palshow", false},
      {"PC_DRIVE_C=a PC_TRACE=b/X", "fraktal", false},     // drive C:'s X
      {"PC_DRIVE_C=a PC_KEYS_OUT=b/X", "palshow", true},  // the picture palshow reads
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.env) + " " + run.program);
    TempDir dir;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    if (run.picture) WriteFile(dir / "a/X", std::string(787200, '\7'));
    const auto before = LookAll(dir.path());
    Outcome o;
    const std::string command =
        std::string("mount --bind a b && PC_DISPLAY=headless PC_KEYS=x ") + run.env + " " + bin + "/" + run.program;
    if (!InOwnMounts(command, o, dir)) GTEST_SKIP() << "cannot make a private mount namespace here (needs root, unshare and / a mount point)";
    EXPECT_EQ(o.code, 4) << o.err;
    EXPECT_NE(o.err.find("both name the file"), std::string::npos) << o.err;
    EXPECT_TRUE(LookAll(dir.path()) == before) << "a refused start changes nothing";
  }
}

// A shot that fails on a full disk is told in one line, the stand-in's own.
TEST(OutputNames, AShotOnAFullDiskIsOneLine) {
  TempDir dir;
  fs::create_directories(dir / "full");
  Outcome o;
  const std::string run = "mount -t tmpfs -o size=8k tmpfs full && PC_DISPLAY=headless PC_KEYS=xx PC_SHOTS=full " +
                          std::string(QUARVEL_BIN_DIR) + "/palshow";
  if (!InOwnMounts(run, o, dir)) GTEST_SKIP() << "cannot make a private mount namespace here (needs root, unshare and / a mount point)";
  EXPECT_EQ(o.code, 3) << o.err;
  EXPECT_NE(o.err.find("PC_SHOTS: cannot write the shot"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("libpng"), std::string::npos) << o.err;
  size_t shotLines = 0;
  for (size_t at = 0; (at = o.err.find("PC_SHOTS", at)) != std::string::npos; ++at) ++shotLines;
  EXPECT_EQ(shotLines, 1u) << "one line for the shots: " << o.err;
}

#endif

}  // namespace
