// Runs a body with the graphics library open on a headless machine and gives
// the picture it drew.
#pragma once
#include <functional>

#include "pc/graph.h"
#include "pc/testing.h"

namespace graphtest {

inline pc::testing::Picture Draw(const std::function<void()>& body, pc::GraphicsHw hw = pc::GraphicsHw::Vga640x480) {
  return pc::testing::Picture(pc::testing::RunOnPc(
                                  [&body] {
                                    int16_t driver = graph::Detect, mode = 0;
                                    graph::RegisterBGIdriver(graph::EgaVgaDriverImage);
                                    graph::InitGraph(driver, mode, "");
                                    body();
                                  },
                                  {.graphics = hw})
                                  .screen);
}

}  // namespace graphtest
