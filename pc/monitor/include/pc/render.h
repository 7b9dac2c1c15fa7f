// The screen as a monitor shows it, unscaled: an indexed image, and the
// files made of it (PNG shots, text dumps).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/screen.h"

namespace pc {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> index;   // width * height colour indices, row-major
  std::vector<Rgb6> palette;    // 16 or 256 colours, 6-bit components
};

// A 6-bit colour-register component widened to eight bits: 4v + v / 16, so
// that 63 is 255 and v = byte / 4.
inline uint8_t Widen6(uint8_t v) {
  v &= 63;
  return static_cast<uint8_t>(4 * v + v / 16);
}

// The text cursor's blink: 16 of 70 frames a second on, 16 off.
constexpr int kCursorBlinkMs = 228;

// Text mode: 720 x 400 from the 9 x 16 cells (cursor drawn only when asked);
// the graphics modes at their own size.
Image RenderScreen(const Screen& screen, bool drawCursor = false);
// 8-bit indexed PNG, each 6-bit component v written as 4v + v / 16.
bool SavePng(const Image& image, const std::string& path);
// The same into the file open as fd, which it closes.
bool SavePng(const Image& image, int fd);
// The 25 text rows, 80 characters each as UTF-8, each ended by '\n'.
std::string TextDump(const Screen& screen);

// 8 x 16 glyphs of code page 437, one byte a row, bit 7 the leftmost pixel.
extern const uint8_t kFont8x16[256][16];

}  // namespace pc
