#include "shared/video_bios.h"

#include "pc/bios.h"

void SetVideoMode(uint8_t mode) { bios::SetVideoMode(mode); }

void WritePixel(uint16_t column, uint16_t row, uint8_t colour) { bios::WritePixel(column, row, colour); }

void SetColorBlock(const Palette& palette) { bios::SetDacBlock(0, 256, palette.data()); }

void SetColorRegisters(uint16_t first, uint16_t count, const uint8_t* rgb) {
  bios::SetDacBlock(first, count, rgb);
}
