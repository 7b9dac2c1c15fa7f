// Runs a body with the graphics library open on a headless machine and keeps
// the picture it drew.
#pragma once
#include <set>
#include <utility>
#include <vector>

#include "pc/graph.h"
#include "pc/testing.h"

namespace graphtest {

inline void (*body)() = nullptr;
inline std::vector<uint8_t> picture;
inline int width = 0, height = 0;

inline void Program() {
  int16_t driver = graph::Detect, mode = 0;
  graph::RegisterBGIdriver(graph::EgaVgaDriverImage);
  graph::InitGraph(driver, mode, "");
  body();
  pc::Screen& s = pc::M().screen();
  width = s.width;
  height = s.height;
  picture.assign(s.pixels.begin(), s.pixels.begin() + static_cast<long>(width) * height);
}

inline int Draw(void (*b)(), pc::GraphicsHw hw = pc::GraphicsHw::Vga640x480) {
  pc::testing::TempDir dir;
  pc::Config c = pc::testing::Headless(dir.path());
  c.graphics = hw;
  body = b;
  return rt::RunWith({"graphtest", false, &Program}, c);
}

inline int At(int x, int y) { return picture[static_cast<size_t>(y) * width + x]; }

// Pixels of one colour, relative to (cx, cy).
inline std::set<std::pair<int, int>> Pixels(int colour, int cx = 0, int cy = 0) {
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (At(x, y) == colour) s.insert({x - cx, y - cy});
  return s;
}

}  // namespace graphtest
