// The picture's place in the window: 4:3, centred, black bars.
#include <gtest/gtest.h>

#include "pc/window/layout.h"

namespace pc {
namespace {

TEST(WindowLayout, LargestCentred4By3) {
  struct Case {
    int w, h;
    ViewRect want;
  } cases[] = {
      {1024, 768, {0, 0, 1024, 768}},     // exactly 4:3
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
      {800, 1000, {0, 200, 800, 600}},     // tall: bars above and below
      {721, 540, {0, 0, 720, 540}},        // odd leftover pixel stays on the right
      {0, 600, {}},                        // minimised
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(Fit4By3(c.w, c.h), c.want);
  }
}

}  // namespace
}  // namespace pc
