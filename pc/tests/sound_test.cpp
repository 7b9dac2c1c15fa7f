// The speaker's WAV record: header, timing, and the square wave.
#include "pc/sound.h"

#include <gtest/gtest.h>

#include "pc/testing.h"
#include "pc/wav_file.h"

namespace pc {
namespace {

using testing::WavFile;

class SoundFile : public ::testing::Test {
 protected:
  pc::testing::TempDir dir_;

  WavFile Written(const Sound& sound, uint64_t endMs) {
    const std::string path = dir_ / "out.wav";
    EXPECT_TRUE(sound.Write(path, endMs));
    return testing::ReadWav(path);
  }
};

TEST_F(SoundFile, HeaderDescribesMono16Bit44100) {
  Sound sound;
  const WavFile w = Written(sound, 1000);
  ASSERT_EQ(w.bytes.size(), 44u + 2 * 44100);
  EXPECT_EQ(w.riff, "RIFF");
  EXPECT_EQ(w.riffSize, w.bytes.size() - 8);
  EXPECT_EQ(w.wave, "WAVE");
  EXPECT_EQ(w.fmt, "fmt ");
  EXPECT_EQ(w.fmtSize, 16u);
  EXPECT_EQ(w.format, 1);  // PCM
  EXPECT_EQ(w.channels, 1);  // mono
  EXPECT_EQ(w.rate, 44100u);
  EXPECT_EQ(w.byteRate, 88200u);
  EXPECT_EQ(w.blockAlign, 2);
  EXPECT_EQ(w.bitsPerSample, 16);
  EXPECT_EQ(w.data, "data");
  EXPECT_EQ(w.dataSize, 2u * 44100);
  for (size_t i = 0; i < w.Samples(); ++i) ASSERT_EQ(w.Sample(i), 0);
}

TEST_F(SoundFile, LengthRoundsToNearestSample) {
  Sound sound;
  for (const auto& [ms, samples] : {std::pair{0u, 0u}, {1u, 44u}, {10u, 441u}, {15u, 662u}, {1200u, 52920u}})
    EXPECT_EQ(Written(sound, ms).Samples(), samples) << ms;
}

TEST_F(SoundFile, ToneLastsItsTimeAtItsFrequency) {
  Sound sound;
  sound.Tone(300, 440);
  sound.Tone(1500, 0);
  const WavFile w = Written(sound, 2000);
  ASSERT_EQ(w.Samples(), 88200u);
  const size_t start = 13230, end = 13230 + 52920;  // 300 ms and 1200 ms later
  size_t first = w.Samples(), last = 0, crossings = 0;
  for (size_t i = 0; i < w.Samples(); ++i) {
    const int16_t v = w.Sample(i);
    if (v != 0) {
      ASSERT_EQ(std::abs(v), 8000) << i;
      first = std::min(first, i);
      last = i;
    }
    if (i > 0 && (v > 0) != (w.Sample(i - 1) > 0) && v != 0 && w.Sample(i - 1) != 0) ++crossings;
  }
  EXPECT_EQ(first, start);
  EXPECT_EQ(last, end - 1);
  // 440 Hz for 1.2 s: 528 periods, two sign changes each (less the last edge).
  EXPECT_NEAR(static_cast<double>(crossings), 2 * 528, 2);
  EXPECT_GT(w.Sample(start), 0);
}

TEST_F(SoundFile, RepeatedFrequencyKeepsThePhase) {
  Sound once, twice;
  once.Tone(0, 1000);
  twice.Tone(0, 1000);
  twice.Tone(7, 1000);  // the same note again: no restart of the wave
  EXPECT_EQ(Written(once, 20).bytes, Written(twice, 20).bytes);

  // Several changes in one millisecond: the last one counts.
  Sound flicker, steady;
  flicker.Tone(0, 1000);
  flicker.Tone(5, 0);
  flicker.Tone(5, 1000);
  steady.Tone(0, 1000);
  EXPECT_EQ(Written(flicker, 20).bytes, Written(steady, 20).bytes);
}

TEST_F(SoundFile, ToneRunsToTheEndWhenNeverStopped) {
  Sound sound;
  sound.Tone(0, 100);
  const WavFile w = Written(sound, 100);
  // 100 Hz: 441 samples a period, the first 221 high.
  for (size_t i : {size_t{0}, size_t{220}, size_t{441}, size_t{4069}}) EXPECT_EQ(w.Sample(i), 8000) << i;
  for (size_t i : {size_t{221}, size_t{440}, size_t{4409}}) EXPECT_EQ(w.Sample(i), -8000) << i;
}

TEST_F(SoundFile, UnwritablePathFails) {
  Sound sound;
  EXPECT_FALSE(sound.Write(dir_ / "missing/x.wav", 100));
}

}  // namespace
}  // namespace pc
