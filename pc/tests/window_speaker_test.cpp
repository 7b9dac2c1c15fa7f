// The window's speaker: the square wave at the window's volume.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "pc/window/speaker.h"

namespace pc {
namespace {

TEST(WindowSpeaker, SquareWaveAtTheVolume) {
  struct Case {
    uint32_t hz, volume;
    int level;  // the wave's height, 0: silence
  } cases[] = {
      {1000, 100, 6000}, {1000, 50, 3000}, {1000, 1, 60}, {1000, 0, 0},
      {1000, 250, 6000},  // more than full is full
      {0, 100, 0}, {30000, 100, 0},  // no tone; above half the rate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hz) + " Hz at " + std::to_string(c.volume));
    std::vector<int16_t> out(441, 1234);
    double phase = 0.25;
    SquareWave(out.data(), static_cast<int>(out.size()), c.hz, c.volume, phase);
    int highs = 0;
    for (int16_t v : out) {
      ASSERT_EQ(std::abs(v), c.level);
      highs += v > 0;
    }
    if (c.level != 0) {
      EXPECT_NEAR(highs, 441 / 2, 12);  // half of 10 ms of 1 kHz above, half below
      EXPECT_EQ(out[0], c.level);       // from the phase it was given
    }
    if (c.hz == 0) {
      EXPECT_EQ(phase, 0) << "the next tone starts afresh";
    }
  }
}

}  // namespace
}  // namespace pc
