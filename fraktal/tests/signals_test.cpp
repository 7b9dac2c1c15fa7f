// The host ending a run of the built fraktal: SIGTERM, SIGHUP and SIGINT at
// random moments end it as Ctrl-Break does (exit code 255) with the picture
// file holding every pixel written, the trace finished and the WAV valid; a
// trace pipe whose reader leaves does not end the run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <random>
#include <cstring>
#include <thread>

#include "pc/testing.h"
#include "pc/wav_file.h"
#include "shared/picture_files.h"

#ifdef QUARVEL_BIN_DIR
namespace {

using pc::testing::Outcome;
using pc::testing::ReadFile;
using pc::testing::RunProgram;
using pc::testing::TempDir;

std::map<std::string, std::string> Settings(const TempDir& dir) {
  return {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "x"}, {"PC_TRACE", dir / "trace"}, {"PC_WAV", dir / "sound.wav"}};
}

// Waits until the process takes SIGTERM itself (its handlers are in place).
void AwaitHandlers(pid_t pid) {
  for (int i = 0; i < 5000; ++i) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1)) return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// Bytes the trace says were written to the picture file (its records are
// of one byte): lines "write c:\X N" and "write c:\X N (xR)".
size_t TracedPictureBytes(const std::string& trace) {
  static const std::string kWrite = "write c:\\X ";
  size_t total = 0;
  for (size_t at = trace.find(kWrite); at != std::string::npos; at = trace.find(kWrite, at + 1)) {
    if (at != 0 && trace[at - 1] != '\n') continue;
    char* end = nullptr;
    const size_t n = std::strtoul(trace.c_str() + at + kWrite.size(), &end, 10);
    const size_t times = std::strncmp(end, " (x", 3) == 0 ? std::strtoul(end + 3, nullptr, 10) : 1;
    total += n * times;
  }
  return total;
}

TEST(FraktalSignals, TheHostEndsTheRunAsCtrlBreakDoes) {
  TempDir ref;
  ASSERT_EQ(RunProgram(QUARVEL_BIN_DIR, "fraktal", ref.path(), Settings(ref)).code, 0);
  const std::string full = ReadFile(ref / "X");
  ASSERT_EQ(full.size(), kPictureFileBytes);

  // A moment: once the picture file has grown to a random size (so that the
  // moments fall in the computation however fast or loaded the machine is),
  // and a random millisecond or two more.
  std::mt19937 random(20240613);
  std::uniform_int_distribution<size_t> grown(0, kPictureFileBytes * 9 / 10);
  std::uniform_int_distribution<int> later(0, 2);
  const int signals[] = {SIGTERM, SIGHUP, SIGINT};
  // 50 moments; 20 under the sanitizers, where each run takes three times as long.
#if defined(__SANITIZE_ADDRESS__)
  const int moments = 20;
#else
  const int moments = 50;
#endif
  int ended = 0;
  for (int i = 0; i < moments; ++i) {
    const int sig = signals[i % 3];
    const size_t size = grown(random);
    const int ms = later(random);
    SCOPED_TRACE("signal " + std::to_string(sig) + " at " + std::to_string(size) + " bytes + " + std::to_string(ms) + " ms");
    TempDir dir;
    Outcome o = RunProgram(QUARVEL_BIN_DIR, "fraktal", dir.path(), Settings(dir), {}, [&](pid_t pid) {
      AwaitHandlers(pid);
      struct stat st;
      for (int wait = 0; wait < 20000 && (::stat((dir / "X").c_str(), &st) != 0 || static_cast<size_t>(st.st_size) < size); ++wait)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      ::kill(pid, sig);
    });
    const std::string picture = ReadFile(dir / "X"), trace = ReadFile(dir / "trace"), wav = ReadFile(dir / "sound.wav");
    ASSERT_TRUE(o.code == 255 || o.code == 0) << o.code << o.err;
    ended += o.code == 255;
    EXPECT_TRUE(o.err.empty()) << o.err;
    const std::string last = o.code == 255 ? "\nexit 255\n" : "\nexit 0\n";
    EXPECT_EQ(trace.compare(trace.size() - last.size(), last.size(), last), 0) << trace.substr(trace.size() - 100);
    EXPECT_TRUE(picture == full.substr(0, picture.size())) << "the picture file is a prefix of the full one";
    EXPECT_EQ(picture.size(), TracedPictureBytes(trace)) << "every byte written is in the file";
    const pc::testing::WavFile w = pc::testing::ParseWav(wav);
    ASSERT_TRUE(w.HasHeader()) << wav.size();
    EXPECT_EQ(w.riffSize, wav.size() - 8);
    EXPECT_EQ(w.dataSize, wav.size() - 44);
  }
  EXPECT_GE(ended, moments * 4 / 5) << "most signals came while the picture was computed";
}

TEST(FraktalSignals, ATracePipeWhoseReaderLeavesDoesNotEndTheRun) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
  int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  auto env = Settings(dir);
  env["PC_TRACE"] = dir / "pipe";
  Outcome o = RunProgram(QUARVEL_BIN_DIR, "fraktal", dir.path(), env, {}, [&](pid_t) {
    // Reads a little of the trace, then leaves while the program still writes it.
    char buf[4096];
    for (int i = 0; i < 200 && ::read(reader, buf, sizeof buf) <= 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::close(reader);
  });
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(ReadFile(dir / "X").size(), kPictureFileBytes);
  EXPECT_NE(o.err.find("PC_TRACE"), std::string::npos) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
}

}  // namespace
#endif
