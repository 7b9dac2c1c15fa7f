// fraktal's outputs when the host's disk or pipe fails: the picture file stays
// an exact prefix of the full one, the trace ends with a whole line, the WAV
// header counts the samples the file holds, and the program runs to its end.
#include <gtest/gtest.h>

#include <filesystem>

#include "fraktal/fraktal.h"
#include "pc/io.h"
#include "pc/testing.h"
#include "pc/wav_file.h"
#include "shared/picture_files.h"

namespace {

using pc::io::Fault;
using pc::testing::ReadFile;
using pc::testing::TempDir;

struct Outputs {
  int code = -1;
  std::string picture, trace, wav, err;
};

Outputs RunFraktal(const std::vector<Fault>& faults = {}, const std::string& dirPath = {}) {
  TempDir own;
  const std::string dir = dirPath.empty() ? own.path() : dirPath;
  pc::Config c = pc::testing::Headless(dir, "x");
  c.tracePath = dir + "/trace";
  c.wavPath = dir + "/sound.wav";
  pc::io::SetFaults(faults);
  ::testing::internal::CaptureStderr();
  Outputs r;
  auto host = pc::MakeHeadlessHost();
  r.code = rt::RunWith({"fraktal", true, &ProgramMain}, c, *host).code;
  r.err = ::testing::internal::GetCapturedStderr();
  pc::io::SetFaults({});
  r.picture = ReadFile(dir + "/X");
  r.trace = ReadFile(c.tracePath);
  r.wav = ReadFile(c.wavPath);
  return r;
}

// A WAV whose header counts exactly the whole samples that follow it.
bool WavMatchesItsData(const std::string& wav) { return pc::testing::ParseWav(wav).CountsItsData(); }

TEST(FraktalFaults, EveryOutputStaysWholeWhenTheHostFails) {
  const Outputs full = RunFraktal();
  ASSERT_EQ(full.code, 0);
  ASSERT_EQ(full.picture.size(), kPictureFileBytes);
  ASSERT_TRUE(WavMatchesItsData(full.wav));
  ASSERT_EQ(full.trace.substr(full.trace.size() - 7), "exit 0\n");

  enum Target { Picture, TraceFile, Wav };
  struct Case {
    const char* what;
    Target target;
    Fault::Kind kind;
    uint64_t at;
  } cases[] = {
      {"picture: one write fails", Picture, Fault::FailOnce, 100000},
      {"picture: the first write fails", Picture, Fault::FailOnce, 0},
      {"picture: the disk fills", Picture, Fault::FullAt, 400001},
      {"picture: the disk is full", Picture, Fault::FullAt, 0},
      {"picture: the drive is read-only", Picture, Fault::ReadOnly, 0},
      {"trace: one write fails", TraceFile, Fault::FailOnce, 200000},
      {"trace: the disk fills within a line", TraceFile, Fault::FullAt, 100007},
      {"trace: the pipe closes", TraceFile, Fault::ClosedAt, 70001},
      {"WAV: the disk fills within the samples", Wav, Fault::FullAt, 50001},
      {"WAV: one write fails", Wav, Fault::FailOnce, 70000},
      {"WAV: the pipe closes", Wav, Fault::ClosedAt, 1000},
      {"WAV: the disk fills within the header", Wav, Fault::FullAt, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string canonical = std::filesystem::weakly_canonical(dir.path()).string();
    const std::string path = c.target == Picture ? canonical + "/X"
                             : c.target == TraceFile ? dir / "trace" : dir / "sound.wav";
    const Outputs r = RunFraktal({{path, c.kind, c.at}}, dir.path());
    EXPECT_EQ(r.code, 0) << "the program runs to its own end";
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    EXPECT_TRUE(r.picture == full.picture.substr(0, r.picture.size())) << "the picture file is a prefix";
    EXPECT_EQ(r.picture.size() < kPictureFileBytes, c.target == Picture);

    EXPECT_TRUE(r.trace.empty() || r.trace.back() == '\n') << "the trace ends with a whole line";
    EXPECT_TRUE(r.trace == full.trace.substr(0, r.trace.size()) || c.target == Picture);
    EXPECT_EQ(r.trace.size() < full.trace.size(), c.target == TraceFile);

    if (c.target == Wav && c.at < 44) {
      EXPECT_EQ(r.wav.size(), c.at) << "no room even for the header";
    } else if (c.target == Wav && c.kind == Fault::ClosedAt) {
      EXPECT_TRUE(r.wav == full.wav.substr(0, c.at)) << "a pipe's reader got the start of the file";
    } else {
      EXPECT_TRUE(WavMatchesItsData(r.wav));
      EXPECT_TRUE(r.wav.substr(44) == full.wav.substr(44, r.wav.size() - 44));
      EXPECT_EQ(r.wav.size() < full.wav.size(), c.target == Wav);
    }
  }
}

}  // namespace
