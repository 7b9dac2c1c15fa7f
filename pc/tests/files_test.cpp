// DOS files on the host: names that must not leave the drive or wait, names
// matched as DOS matches them, and files that stay an exact prefix of what
// was written when the host's disk fails, and open files written out when
// the host asks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/io.h"
#include "pc/testing.h"

using namespace pc::testing;
namespace fs = std::filesystem;

namespace {

struct Opened {
  bool ok = false;
  int ioResult = 0;
};

// Opens name on drive C: (root) for reading or creating, writes "new" when created.
Opened Open(const std::string& root, const std::string& name, bool create) {
  Opened o;
  EXPECT_EQ(RunOnPc(
                [&] {
                  dos::File f;
                  dos::Assign(f, name);
                  if (create) dos::Rewrite(f, 1); else dos::Reset(f, 1);
                  o.ioResult = dos::IOResult();
                  o.ok = o.ioResult == 0;
                  if (o.ok && create) dos::BlockWrite(f, "new", 3);
                  dos::Close(f);
                },
                {.driveC = root})
                .code,
            0);
  return o;
}

TEST(DosNames, LinksAreFollowedOnlyWhileTheyStayOnTheDrive) {
  TempDir outside, drive;
  // A sibling folder whose name starts with the drive's name is still outside it.
  const std::string sibling = drive.path() + "2";
  fs::create_directory(sibling);
  WriteFile(sibling + "/target", "sibling");
  fs::create_symlink(sibling + "/target", drive / "SIB");         // to a file beside the drive
  fs::create_symlink(sibling + "/new", drive / "SIBNEW");         // to a missing file beside it
  WriteFile(outside / "target", "outside");
  WriteFile(drive / "inner", "inside");
  fs::create_directory(drive / "sub");
  fs::create_symlink(outside / "target", drive / "X");           // to a file off the drive
  fs::create_symlink(outside / "new", drive / "DANGLING");       // to a missing file off the drive
  fs::create_symlink(outside.path(), drive / "OUT");             // to a folder off the drive
  fs::create_symlink("../inner", drive / "sub/UP");              // inside, relative
  fs::create_symlink(drive / "made", drive / "TOBE");            // to a missing file inside
  fs::create_symlink("LOOP2", drive / "LOOP1");
  fs::create_symlink("LOOP1", drive / "LOOP2");
  fs::create_symlink("sub/../../" + fs::path(outside.path()).filename().string() + "/target", drive / "SNEAK");
  struct Case {
    const char* name;
    bool create;
    bool ok;
  } cases[] = {
      {"c:\\X", true, false},        {"c:\\X", false, false},      {"DANGLING", true, false},
      {"out\\target", false, false}, {"out\\fresh", true, false},  {"sub\\up", false, true},
      {"tobe", true, true},          {"loop1", false, false},      {"loop1", true, false},
      {"sneak", false, false},       {"sib", false, false},        {"sib", true, false},
      {"sibnew", true, false},
  };
  for (const auto& c : cases) {
    Opened o = Open(drive.path(), c.name, c.create);
    EXPECT_EQ(o.ok, c.ok) << c.name << (c.create ? " created" : " read");
    if (!c.ok) {
      EXPECT_NE(o.ioResult, 0) << c.name;
    }
  }
  EXPECT_EQ(ReadFile(outside / "target"), "outside");
  EXPECT_FALSE(Exists(outside / "new"));
  EXPECT_FALSE(Exists(outside / "fresh"));
  EXPECT_EQ(ReadFile(sibling + "/target"), "sibling");
  EXPECT_FALSE(Exists(sibling + "/new"));
  fs::remove_all(sibling);
  EXPECT_EQ(ReadFile(drive / "made"), "new") << "a link inside the drive is followed";
}

TEST(DosNames, OnlyRegularFilesOpenAndOpeningNeverWaits) {
  TempDir drive;
  ASSERT_EQ(::mkfifo((drive / "X").c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo((drive / "MANDL00V.SCR").c_str(), 0666), 0);
  fs::create_directory(drive / "FOLDER");
  fs::create_symlink("/dev/zero", drive / "ZERO");
  fs::create_symlink("/dev/null", drive / "NUL");
  for (const char* name : {"c:\\X", "mandl00v.SCR", "folder", "c:\\"})
    for (bool create : {false, true}) EXPECT_FALSE(Open(drive.path(), name, create).ok) << name << create;
  // A host path may name anything, yet only a regular file is opened.
  for (const char* name : {"/dev/zero", "/dev/null", "/tmp"}) EXPECT_FALSE(Open(drive.path(), name, false).ok) << name;
  EXPECT_TRUE(fs::is_fifo(drive / "X"));
}

TEST(DosNames, CaseIsIgnoredForTheLettersOfCodePage437) {
  TempDir drive;
  WriteFile(drive / "\xC3\x84X", "umlaut");      // ÄX, as the host spells it
  WriteFile(drive / "\xC3\x89T\xC3\x89", "ete");  // ÉTÉ
  fs::create_directory(drive / "\xC3\x96L");      // ÖL
  WriteFile(drive / "\xC3\x96L/F\xC3\x9C\xC3\x9F", "deep");  // ÖL/FÜß
  struct Case {
    const char* name;
    const char* host;  // the file found
  } cases[] = {
      {"\xC3\xA4x", "\xC3\x84X"},                   // äx as UTF-8 (a host command line)
      {"\x84x", "\xC3\x84X"},                       // äx in code page 437 bytes
      {"\x82t\x90", "\xC3\x89T\xC3\x89"},           // étÉ
      {"\x94l\\f\x81\xE1", "\xC3\x96L/F\xC3\x9C\xC3\x9F"},  // öl\füß
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunOnPc([&] { EXPECT_EQ(dos::HostPath(c.name), fs::canonical(drive / c.host).string()) << c.name; },
                      {.driveC = drive.path()})
                  .code,
              0);
  }
  // A created file keeps its name as written, in the host's UTF-8.
  ASSERT_TRUE(Open(drive.path(), "\x94sen", true).ok);
  EXPECT_EQ(ReadFile(drive / "\xC3\xB6sen"), "new");
}

// What a program writes: 768 bytes at once, then one byte at a time, as the
// picture writer does.
std::string Written() {
  std::string bytes;
  for (size_t i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7 % 251);
  return bytes;
}

TEST(DosFiles, AfterAFailedWriteTheFileStaysAnExactPrefix) {
  const std::string all = Written();
  struct Case {
    const char* what;
    pc::io::Fault::Kind kind;
    uint64_t at;
    size_t kept;  // bytes on disk at the end
  } cases[] = {
      {"one write fails, later ones would succeed", pc::io::Fault::FailOnce, 100000, 65536},
      {"the first write fails", pc::io::Fault::FailOnce, 0, 0},
      {"the disk fills in the middle of a buffer", pc::io::Fault::FullAt, 200001, 200001},
      {"the disk is full from the start", pc::io::Fault::FullAt, 0, 0},
      {"the disk fills exactly at the end", pc::io::Fault::FullAt, 300000, 300000},
  };
  // Untraced, the one-byte writes take the buffer's fast way.
  for (bool traced : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (traced ? ", traced" : ", untraced"));
      TempDir drive;
      pc::io::SetFaults({{fs::weakly_canonical(drive / "X").string(), c.kind, c.at}});
      int failures = 0, wentWellAfterAFailure = 0;
      auto count = [&] {
        const bool failed = dos::IOResult() != 0;
        if (!failed && failures) ++wentWellAfterAFailure;
        failures += failed;
      };
      ::testing::internal::CaptureStderr();
      int code = RunOnPc(
                     [&] {
                       dos::File f;
                       dos::Assign(f, "c:\\X");
                       dos::Rewrite(f, 1);
                       ASSERT_EQ(dos::IOResult(), 0);
                       dos::BlockWrite(f, all.data(), 768);
                       count();
                       for (size_t i = 768; i < all.size(); ++i) {
                         dos::BlockWrite(f, &all[i], 1);
                         count();
                       }
                       dos::Close(f);
                       count();
                     },
                     {.driveC = drive.path(), .trace = traced})
                     .code;
      const std::string err = ::testing::internal::GetCapturedStderr();
      pc::io::SetFaults({});
      EXPECT_EQ(code, 0);
      const std::string disk = ReadFile(drive / "X");
      EXPECT_EQ(disk.size(), c.kept);
      EXPECT_TRUE(disk == all.substr(0, disk.size())) << "not a prefix";
      const bool failed = c.kept < all.size();
      EXPECT_EQ(failures > 0, failed) << "the program learns of the failure";
      EXPECT_EQ(wentWellAfterAFailure, 0) << "a write after the failure was taken";
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), failed ? 1 : 0) << err;
    }
  }
}

// One-byte writes to two files in turn, to a file closed meanwhile and to
// one opened in its place: each byte reaches its own file or is refused.
// A host that asks for the open files (a web page about to be put away) finds
// on its disk what the program wrote so far, while the file stays open.
TEST(DosFiles, AHostsRequestWritesOpenFilesOut) {
  TempDir drive;
  FakeHost host;
  host.closeAt = 60000;
  std::string seen;
  EXPECT_EQ(RunOnPc(
                [&] {
                  dos::File f;
                  dos::Assign(f, "A");
                  dos::Rewrite(f, 1);
                  for (const char ch : std::string("abc")) dos::BlockWrite(f, &ch, 1);
                  crt::Delay(1);
                  seen += "[" + ReadFile(drive / "A") + "]";
                  host.wantFiles = true;
                  crt::Delay(1);  // the machine's next service
                  seen += "[" + ReadFile(drive / "A") + "]";
                  dos::BlockWrite(f, "d", 1);
                  dos::Close(f);
                },
                {.driveC = drive.path(), .host = &host})
                .code,
            0);
  EXPECT_EQ(seen, "[][abc]");
  EXPECT_EQ(host.filesWritten, 1);
  EXPECT_EQ(ReadFile(drive / "A"), "abcd");
}

TEST(DosFiles, OneByteWritesReachTheirOwnFileOnly) {
  for (bool traced : {true, false}) {
    SCOPED_TRACE(traced ? "traced" : "untraced");
    TempDir drive;
    int refused = 0;
    EXPECT_EQ(RunOnPc(
                  [&] {
                    dos::File a, b, c;
                    dos::Assign(a, "A");
                    dos::Assign(b, "B");
                    dos::Assign(c, "C");
                    dos::Rewrite(a, 1);
                    dos::Rewrite(b, 1);
                    dos::BlockWrite(a, "a", 1);
                    dos::BlockWrite(a, "b", 1);
                    for (char ch = 'c'; ch <= 'h'; ++ch) {
                      dos::BlockWrite(a, &ch, 1);
                      const char up = static_cast<char>(ch - 32);
                      dos::BlockWrite(b, &up, 1);
                    }
                    dos::BlockWrite(b, "XY", 2);
                    dos::BlockWrite(a, "i", 1);
                    dos::Close(a);
                    dos::BlockWrite(a, "j", 1);  // closed: refused
                    refused += dos::IOResult() == 103;
                    dos::Rewrite(c, 1);  // takes a's place
                    dos::BlockWrite(c, "k", 1);
                    dos::BlockWrite(a, "l", 1);
                    refused += dos::IOResult() == 103;
                    dos::BlockWrite(b, "Z", 1);
                    dos::BlockWrite(c, "m", 1);
                    dos::Close(b);
                    dos::Close(c);
                  },
                  {.driveC = drive.path(), .trace = traced})
                  .code,
              0);
    EXPECT_EQ(ReadFile(drive / "A"), "abcdefghi");
    EXPECT_EQ(ReadFile(drive / "B"), "CDEFGHXYZ");
    EXPECT_EQ(ReadFile(drive / "C"), "km");
    EXPECT_EQ(refused, 2);
  }
}

#ifdef QUARVEL_BIN_DIR
// A file one run writes is its own until it closes it: a second run on the
// same drive (fraktal, in a process of its own, while the first has its X
// open) that creates it is refused at once, says so in one line and runs to
// its own end; X is the first run's writing alone. After the close the
// next run writes it.
TEST(DosFiles, AFileARunWritesIsItsOwnUntilItClosesIt) {
  struct Case {
    const char* what;
    const char* before;  // X's bytes before the runs; null: no X
    bool linked;         // X has a second name, "other"
  } cases[] = {
      {"X is new", nullptr, false},
      {"X is an old picture", "old picture", false},
      {"X has a second name", "old picture", true},
  };
  const std::map<std::string, std::string> fraktal = {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "x"}};
  const std::string first(100000, '1');  // more than a buffer holds: on the disk before the second run
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir drive;
    if (c.before) WriteFile(drive / "X", c.before);
    if (c.linked) fs::create_hard_link(drive / "X", drive / "other");
    Outcome second;
    EXPECT_EQ(RunOnPc(
                  [&] {
                    dos::File f;
                    dos::Assign(f, "c:\\X");
                    dos::Rewrite(f, 1);
                    ASSERT_EQ(dos::IOResult(), 0);
                    for (size_t at = 0; at < first.size(); at += 50000) dos::BlockWrite(f, &first[at], 50000);
                    second = RunProgram(QUARVEL_BIN_DIR, "fraktal", drive.path(), fraktal);
                    dos::BlockWrite(f, "run", 3);
                    dos::Close(f);
                  },
                  {.driveC = drive.path()})
                  .code,
              0);
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;
    EXPECT_NE(second.err.find("c:\\X: cannot create (another run has it open for writing)"), std::string::npos)
        << second.err;
    EXPECT_TRUE(ReadFile(drive / "X") == first + "run") << "X is not the first run's writing";
    if (c.linked) {
      EXPECT_EQ(ReadFile(drive / "other"), "old picture");
    }
    const Outcome next = RunProgram(QUARVEL_BIN_DIR, "fraktal", drive.path(), fraktal);
    EXPECT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(ReadFile(drive / "X").size(), 787200u) << "the lock ends with the close";
  }
}
#endif

}  // namespace
