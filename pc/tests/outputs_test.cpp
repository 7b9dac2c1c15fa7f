// Outputs that fail during a run: one line on standard error, the output is
// given up, the program runs on to its own end, and nothing is deleted.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/output_files.h"
#include "pc/sound.h"
#include "pc/testing.h"
#include "pc/wav_file.h"

using namespace pc::testing;

namespace {

#ifdef QUARVEL_BIN_DIR
TEST(Outputs, AFailingOutputIsToldOnceAndGivenUp) {
  struct Case {
    const char* what;
    const char* setting;
    std::string value;  // under the run's folder unless it starts with '/'
    const char* says;
  } cases[] = {
      {"a WAV on a full device", "PC_WAV", "/dev/full", "PC_WAV"},
      {"a trace on a full device", "PC_TRACE", "/dev/full", "PC_TRACE"},
      {"the keys written out to a full device", "PC_KEYS_OUT", "/dev/full", "PC_KEYS_OUT"},
      {"a shot whose name is taken by a folder", "PC_SHOTS", "shots", "PC_SHOTS"},
      {"a shot whose name is taken by a FIFO (opening it would wait)", "PC_SHOTS", "fifo", "PC_SHOTS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::create_directories(dir / "shots/0001.png");
    std::filesystem::create_directories(dir / "fifo");
    ASSERT_EQ(::mkfifo((dir / "fifo/0001.txt").c_str(), 0666), 0);
    WriteFile(dir / "mandl00v.SCR", std::string(1024 * 768, '\0'));  // no missing file to tell of
    WriteFile(dir / "mandl00v.PAL", std::string(768, '\0'));
    const std::string value = c.value[0] == '/' ? c.value : dir / c.value;
    Outcome o = RunProgram(QUARVEL_BIN_DIR, "diashow", dir.path(),
                           {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "x<esc>"}, {c.setting, value}});
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_TRUE(std::filesystem::exists(value)) << "an output is never deleted";
  }
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}
#endif

// Two names for one file that only opening shows (a bind mount or a
// case-insensitive disk gives them; a folder's symbolic link and a hard link
// give them here, past the checks of the names, to the opening itself): the
// start is refused by device and inode, naming both, and nothing is left
// made or changed.
TEST(Outputs, OutputsOnOneFileByDeviceAndInodeAreRefusedAtTheStart) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const TempDir&, pc::Config&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"a new file by two folder names",
       [](const TempDir& d, pc::Config& c) {
         fs::create_directory(d / "a");
         fs::create_directory_symlink("a", d / "b");
         c.tracePath = d / "a/t";
         c.wavPath = d / "b/t";
       },
       "PC_TRACE and PC_WAV"},
      {"an old file by two hard links",
       [](const TempDir& d, pc::Config& c) {
         WriteFile(d / "t", "old");
         fs::create_hard_link(d / "t", d / "u");
         c.wavPath = d / "t";
         c.keysOutPath = d / "u";
       },
       "PC_WAV and PC_KEYS_OUT"},
      {"the key script's file",
       [](const TempDir& d, pc::Config& c) {
         WriteFile(d / "keys", "x");
         fs::create_hard_link(d / "keys", d / "record");
         c.keysFile = d / "keys";
         c.keysOutPath = d / "record";
       },
       "PC_KEYS_FILE and PC_KEYS_OUT"},
      {"the settings file, not there yet",
       [](const TempDir& d, pc::Config& c) {
         fs::create_directory(d / "a");
         fs::create_directory_symlink("a", d / "b");
         c.settingsFile = d / "a/pc.conf";
         c.tracePath = d / "b/pc.conf";
       },
       "the settings file and PC_TRACE"},
      {"a shot's name",
       [](const TempDir& d, pc::Config& c) {
         fs::create_directory(d / "a");
         fs::create_directory_symlink("a", d / "b");
         c.shotsDir = d / "a";
         c.tracePath = d / "b/end.png";
       },
       "PC_TRACE and PC_SHOTS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    pc::Config config = Headless(dir.path());
    c.make(dir, config);
    const auto before = LookAll(dir.path());
    {
      pc::OutputFiles outputs(config, "test");
      EXPECT_NE(outputs.startError().find(c.says), std::string::npos) << outputs.startError();
      EXPECT_NE(outputs.startError().find("both name the file"), std::string::npos) << outputs.startError();
    }
    EXPECT_EQ(LookAll(dir.path()), before);
  }
}

// A sound longer than a WAV file can hold: its start, whole samples, with a
// header that counts them.
TEST(Outputs, ASoundLongerThanAWavHoldsIsCutWithAValidHeader) {
  TempDir dir;
  pc::Sound sound;
  sound.Tone(0, 440);
  int fd = ::open((dir / "long.wav").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const pc::Sound::Written w = sound.WriteTo(fd, 1000, 1001);  // room for 500 samples of 44,100
  ::close(fd);
  EXPECT_TRUE(w.cut);
  EXPECT_EQ(w.samples, 500u);
  const pc::testing::WavFile wav = pc::testing::ReadWav(dir / "long.wav");
  ASSERT_EQ(wav.bytes.size(), 44u + 1000);
  EXPECT_EQ(wav.riffSize, wav.bytes.size() - 8);
  EXPECT_EQ(wav.dataSize, 1000u);
  // The format's own limit: the RIFF size (data + 36) must fit in 32 bits.
  EXPECT_LE(pc::kMaxWavDataBytes + 36, 0xFFFFFFFFull);
  EXPECT_GT(pc::kMaxWavDataBytes + 38, 0xFFFFFFFFull);
}

// A file the program creates that is one of the run's outputs under a name
// the checks before the run do not know (here the record of keys, on drive
// C:) is refused when the program creates it: DOS's access denied (5), one
// line saying it cannot be created, and the output keeps what it holds.
TEST(Outputs, AProgramCannotReplaceAnOutputOfTheRun) {
  int created = -1;
  ::testing::internal::CaptureStderr();
  RunResult r = RunOnPc(
      [&created] {
        crt::ReadKey();  // the record holds "a" from here on
        dos::File f;
        dos::Assign(f, ".keys");
        dos::Rewrite(f, 1);
        created = dos::IOResult();
        const uint8_t zz[2] = {'z', 'z'};
        dos::BlockWrite(f, zz, 2);
        dos::Close(f);
        crt::ReadKey();
      },
      {.keys = "ab", .recordKeys = true});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(created, 5);
  EXPECT_NE(err.find(".keys: cannot create ("), std::string::npos) << err;
  EXPECT_EQ(r.keys.rfind("ab", 0), 0u) << r.keys;
  EXPECT_EQ(r.keys.find('z'), std::string::npos) << r.keys;
}

}  // namespace
