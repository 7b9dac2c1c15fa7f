// The stand-in PC's display adapter state: one screen, whatever the mode.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "pc/huge_pages.h"

namespace pc {

// Video modes the adapter knows (BIOS mode numbers).
constexpr uint8_t kModeText = 0x03;     // 80 x 25 colour text
constexpr uint8_t kMode640x200 = 0x0E;  // 16 colours
constexpr uint8_t kMode640x350 = 0x10;  // 16 colours
constexpr uint8_t kMode640x480 = 0x12;  // 16 colours
constexpr uint8_t kMode38h = 0x38;      // 1024 x 768, 256 colours

constexpr int kTextCols = 80;
constexpr int kTextRows = 25;
constexpr int kCellW = 9;   // text cells as a VGA shows them: 9 x 16 pixels
constexpr int kCellH = 16;
constexpr int kTextPixelW = kTextCols * kCellW;  // 720
constexpr int kTextPixelH = kTextRows * kCellH;  // 400
constexpr int kMaxPixels = 1024 * 768;

using Rgb6 = std::array<uint8_t, 3>;  // one colour register: red, green, blue, 6 bits each

// The 16 standard colours of text mode and the 16-colour graphics modes.
extern const std::array<Rgb6, 16> kStandardColors;

struct Screen {
  uint8_t mode = kModeText;
  int width = 0;   // graphics modes: pixels across; text mode: 0
  int height = 0;  // graphics modes: pixels down; text mode: 0
  std::vector<uint8_t, HugePageAllocator<uint8_t>> pixels =
      std::vector<uint8_t, HugePageAllocator<uint8_t>>(kMaxPixels, 0);  // row-major colour indices
  std::array<Rgb6, 256> dac{};              // colour registers of mode 38h
  std::array<uint16_t, kTextCols * kTextRows> text{};  // text cells: char | attribute << 8
  int cursorX = 0;                          // hardware cursor, 0-based cell
  int cursorY = 0;

  bool IsText() const { return mode == kModeText; }
  bool IsGraphics() const { return width > 0; }
};

// The standard VGA power-on 256-colour registers, loaded when mode 38h is set.
extern const std::array<Rgb6, 256> kDefaultDac;

}  // namespace pc
