// The three display operations of the mode-38h programs.
#pragma once
#include <array>
#include <cstdint>

#include "pc/video.h"

// 256 colour registers in register order, red, green, blue each, 0..63.
using Palette = std::array<uint8_t, 768>;

void SetVideoMode(uint8_t mode);
// Interrupt 10h, AH = 0Ch, page 0; inline, as the programs write every pixel so.
inline void WritePixel(uint16_t column, uint16_t row, uint8_t colour) { pc::TheVideo().BiosPixel(column, row, colour); }
void SetColorBlock(const Palette& palette);
// The same BIOS function for count registers from first on (the entry editor uses count 1).
void SetColorRegisters(uint16_t first, uint16_t count, const uint8_t* rgb);
