// Runs of palshow and diashow on a file made of a fuzz input, and what their
// screens must then show: each whole record of 768 bytes as it was read, and
// a partial last record over the start of the one before it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "pc/testing.h"

namespace fuzz {

// The columns a reader draws from records of 768 bytes that begin at first:
// the buffer starts zero, a record (or the part that is there) lands at its
// start, and a record that is missing leaves it as it was.
inline void CheckColumns(const pc::Screen& s, const std::string& file, size_t first) {
  FUZZ_CHECK(s.mode == pc::kMode38h && s.width == 1024, "mode %02X", s.mode);
  std::vector<uint8_t> buffer(768, 0);
  for (int x = 0; x < 1024; ++x) {
    const size_t at = first + size_t{768} * static_cast<size_t>(x);
    if (at < file.size()) {
      const size_t n = std::min<size_t>(768, file.size() - at);
      for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<uint8_t>(file[at + i]);
    }
    for (int y = 0; y < 768; ++y) {
      const uint8_t got = s.pixels[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
      FUZZ_CHECK(got == buffer[static_cast<size_t>(y)], "pixel (%d, %d) is %u, the file says %u", x, y, got,
                 buffer[static_cast<size_t>(y)]);
    }
  }
}

// The colour registers of a 768-byte palette (six bits of each byte kept).
inline void CheckDac(const pc::Screen& s, const uint8_t* palette) {
  for (size_t i = 0; i < 768; ++i) {
    const uint8_t got = s.dac[i / 3][i % 3];
    FUZZ_CHECK(got == (palette[i] & 63), "register %zu component %zu is %u, not %u", i / 3, i % 3, got, palette[i] & 63);
  }
}

}  // namespace fuzz
