// Runs a piece of palshow on a headless machine, with a key script (each run
// starts with the program's state as at its start); palettes as tests look
// at them.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "palshow/palshow.h"
#include "pc/testing.h"
#include "pc/video.h"

namespace palshow_test {

// Runs body as the program; returns the exit code.
inline int RunIn(std::function<void()> body, const std::string& keys = {}) {
  return pc::testing::RunOnPc(std::move(body), {.keys = keys, .name = "palshow"}).code;
}

// The 768 component bytes of a palette block.
using Block = std::array<uint8_t, 768>;

inline Block Entries(const std::array<uint8_t, 771>& pal) {
  Block b;
  std::copy_n(pal.begin(), 768, b.begin());
  return b;
}

inline void SetEntries(std::array<uint8_t, 771>& pal, const Block& b) { std::copy(b.begin(), b.end(), pal.begin()); }

// A well-formed palette with distinct neighbours: every value in 0..63.
inline Block SamplePalette() {
  Block b;
  for (int k = 0; k < 256; ++k) {
    b[3 * k] = static_cast<uint8_t>(k % 64);
    b[3 * k + 1] = static_cast<uint8_t>((k * 5 + 7) % 64);
    b[3 * k + 2] = static_cast<uint8_t>((k * 11 + 3) % 64);
  }
  return b;
}

// What the colour registers hold now.
inline Block Registers() {
  Block b;
  const auto& dac = pc::TheVideo().screen().dac;
  for (int k = 0; k < 256; ++k)
    for (int c = 0; c < 3; ++c) b[3 * k + c] = dac[k][c];
  return b;
}

}  // namespace palshow_test
