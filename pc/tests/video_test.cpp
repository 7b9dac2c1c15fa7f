// Videos of headless runs, decoded again with FFmpeg's command-line tools:
// frames on the virtual clock, uploads paced as in a window, keys typed at a
// wait holding the picture, the speaker's sound beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "pc/recorder.h"
#include "pc/testing.h"

#ifdef QUARVEL_BIN_DIR
namespace {

using namespace pc::testing;

// What a shell command writes on its standard output.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The video's frames as they are stored (no frame rate conversion), each cut
// down to the two rows from (0, y) on, w pixels wide, RGB.
std::vector<std::string> Rows(const std::string& video, int w, int y) {
  const std::string raw = Output("ffmpeg -v error -i '" + video + "' -fps_mode passthrough -vf crop=" +
                                 std::to_string(w) + ":2:0:" + std::to_string(y) +
                                 " -f rawvideo -pix_fmt rgb24 -");
  std::vector<std::string> frames;
  const size_t size = static_cast<size_t>(w) * 2 * 3;
  for (size_t at = 0; at + size <= raw.size(); at += size) frames.push_back(raw.substr(at, size / 2));
  return frames;
}

int Widen(int v) { return 4 * v + v / 16; }

// A picture file's size: palette and 1024 x 768 pixels.
constexpr size_t kPictureFileBytesForTest = 768 + 1024 * 768;

// The picture file of palshow: palette entry i distinct from its neighbours,
// and column x in colour x mod 256.
std::array<pc::Rgb6, 256> TestPalette() {
  std::array<pc::Rgb6, 256> p{};
  for (int i = 0; i < 256; ++i)
    p[static_cast<size_t>(i)] = {static_cast<uint8_t>(i / 4), static_cast<uint8_t>(i * 7 % 64), static_cast<uint8_t>(63 - i / 4)};
  return p;
}

// The rotation k (0..255) whose colours are nearest to a row of 256 pixels
// (pixel x showing entry x + k), and how far the row is from it on average.
std::pair<int, double> Rotation(const std::string& row, const std::array<pc::Rgb6, 256>& pal) {
  int best = -1;
  double bestErr = 1e18;
  for (int k = 0; k < 256; ++k) {
    double err = 0;
    for (int x = 0; x < 256; ++x)
      for (int c = 0; c < 3; ++c)
        err += std::abs(static_cast<uint8_t>(row[static_cast<size_t>(3 * x + c)]) -
                        Widen(pal[static_cast<size_t>((x + k) % 256)][static_cast<size_t>(c)]));
    if (err < bestErr) bestErr = err, best = k;
  }
  return {best, bestErr / (256 * 3)};
}

TEST(Video, PalshowRotationTurnsOneStepPerUploadOnTheVirtualClock) {
  TempDir dir;
  const auto pal = TestPalette();
  std::string file;
  for (const auto& e : pal) file.append(e.begin(), e.end());
  for (int x = 0; x < 1024; ++x) file.append(768, static_cast<char>(x % 256));
  WriteFile(dir / "X", file);
  Outcome o = RunProgram(QUARVEL_BIN_DIR, "palshow", dir.path(),
                         {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "xN<esc>"}, {"PC_VIDEO", "n.webm"}});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_NE(Output("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + dir / "n.webm"), "");

  // The clock: 'x' held, the file's palette uploaded (one upload slot), two
  // tones of 1200 ms, 'N' held, then 256 uploads of 2 ms, ESC held.
  const double hold = pc::Recorder::kKeyHoldMs, slot = 2;
  const double rotation = hold + slot + 2400 + hold;
  const double end = rotation + 256 * slot + hold;
  const auto frames = Rows(dir / "n.webm", 256, 384);
  ASSERT_NEAR(static_cast<double>(frames.size()), end * 60 / 1000, 2);
  int turning = 0;
  for (size_t n = 0; n < frames.size(); ++n) {
    const double t = static_cast<double>(n) * 1000 / 60;  // when frame n starts
    if (t < hold + slot || t >= end - 20) continue;       // the help screen, the end in text mode
    // The uploads done by then: one rotation step each.
    const int steps = t < rotation ? 0 : std::min(256, static_cast<int>((t - rotation) / slot) + 1);
    const auto [k, err] = Rotation(frames[n], pal);
    SCOPED_TRACE("frame " + std::to_string(n));
    EXPECT_EQ(k, steps % 256);
    EXPECT_LT(err, 24) << "far from every rotation";
    turning += steps > 0 && steps < 256;
  }
  EXPECT_NEAR(turning, 256 * slot * 60 / 1000, 2) << "about half a second of rotation";

  // The sound: silent on the help screen, 300 Hz during the first tone.
  const std::string pcm = Output("ffmpeg -v error -i " + dir / "n.webm" + " -vn -f s16le -ac 1 -ar 48000 -");
  auto sample = [&](double ms) {
    const size_t i = static_cast<size_t>(ms * 48) * 2;
    return i + 1 < pcm.size() ? static_cast<int16_t>(static_cast<uint8_t>(pcm[i]) | pcm[i + 1] << 8) : 0;
  };
  int loud = 0, crossings = 0;
  for (double ms = 100; ms < 900; ms += 1) loud += std::abs(sample(ms)) > 500;
  EXPECT_EQ(loud, 0);
  const double from = hold + 100, to = hold + 1100;
  for (double ms = from; ms < to; ms += 1.0 / 48) crossings += (sample(ms) < 0) != (sample(ms + 1.0 / 48) < 0);
  EXPECT_NEAR(crossings / 2.0, 300, 6) << "cycles in one second of the first tone";
}

TEST(Video, DiashowSlidesEachHoldForTheirKey) {
  TempDir dir;
  std::string scr;
  for (int x = 0; x < 1024; ++x) scr.append(768, 9);
  WriteFile(dir / "MANDL00V.SCR", scr);
  const pc::Rgb6 slides[] = {{63, 0, 0}, {0, 63, 0}, {63, 63, 0}};
  std::string palettes;
  for (const auto& c : slides)
    for (int i = 0; i < 256; ++i) palettes.append(c.begin(), c.end());
  WriteFile(dir / "MANDL00V.PAL", palettes);
  Outcome o = RunProgram(QUARVEL_BIN_DIR, "diashow", dir.path(),
                         {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "xabcd"}, {"PC_VIDEO", "d.webm"}, {"PC_SCALE", "pixel"}});
  ASSERT_EQ(o.code, 0) << o.err;
  const auto frames = Rows(dir / "d.webm", 2, 384);
  // Runs of frames of one colour, in order, with their lengths.
  std::vector<std::pair<std::array<int, 3>, int>> runs;
  for (const std::string& f : frames) {
    std::array<int, 3> c{static_cast<uint8_t>(f[0]), static_cast<uint8_t>(f[1]), static_cast<uint8_t>(f[2])};
    auto near = [&](const std::array<int, 3>& a) {
      return std::abs(a[0] - c[0]) + std::abs(a[1] - c[1]) + std::abs(a[2] - c[2]) < 24;
    };
    if (!runs.empty() && near(runs.back().first)) ++runs.back().second;
    else runs.push_back({c, 1});
  }
  // Each slide in its colour, held as long as its key: 60 frames a second.
  std::vector<int> held;
  for (const auto& s : slides) {
    for (const auto& [c, n] : runs)
      if (std::abs(c[0] - Widen(s[0])) + std::abs(c[1] - Widen(s[1])) + std::abs(c[2] - Widen(s[2])) < 24) held.push_back(n);
  }
  const int frames1s = static_cast<int>(pc::Recorder::kKeyHoldMs * 60 / 1000);
  ASSERT_EQ(held.size(), 3u) << "every slide once, in a run of its own";
  for (int n : held) EXPECT_NEAR(n, frames1s, 1);
}

// Either kind of file cut off part way (the process killed, the disk full)
// still plays up to the cut: MP4 in fragments, as WebM is by its nature.
TEST(Video, ARecordingCutOffPlaysUpToTheCut) {
  for (const char* name : {"r.mp4", "r.webm"}) {
    TempDir dir;
    WriteFile(dir / "X", std::string(kPictureFileBytesForTest, '\x07'));
    Outcome o = RunProgram(QUARVEL_BIN_DIR, "palshow", dir.path(),
                           {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "xN<esc>"}, {"PC_VIDEO", name}});
    ASSERT_EQ(o.code, 0) << o.err;
    const std::string whole = ReadFile(dir / name);
    const size_t all = Rows(dir / name, 16, 0).size();
    // The last tenth of the bytes gone: the first picture took most of them.
    WriteFile(dir / name, whole.substr(0, whole.size() * 9 / 10));
    const size_t cut = Rows(dir / name, 16, 0).size();
    EXPECT_GT(cut, all / 5) << name << ": " << cut << " of " << all << " frames play";
    EXPECT_LT(cut, all) << name;
  }
}

TEST(Video, BadVideoSettingsRunNothingAndCreateNothing) {
  TempDir dir;
  const std::map<std::string, std::string> cases[] = {
      {{"PC_DISPLAY", "headless"}, {"PC_VIDEO", "/nonexistent/x.webm"}},
      {{"PC_DISPLAY", "headless"}, {"PC_VIDEO", "x.avi"}},
      {{"PC_DISPLAY", "headless"}, {"PC_VIDEO", "x.webm"}, {"PC_SCALE", "big"}},
  };
  for (const auto& env : cases) {
    Outcome o = RunProgram(QUARVEL_BIN_DIR, "diashow", dir.path(), env);
    EXPECT_EQ(o.code, 4);
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find(env.count("PC_SCALE") ? "PC_SCALE" : "PC_VIDEO"), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "") << "nothing of the program ran";
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename().string()[0], '.') << e.path() << " was created";
  }
}

}  // namespace
#endif
