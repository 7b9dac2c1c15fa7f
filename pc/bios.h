// Video BIOS services (interrupt 10h) of the stand-in adapter.
#pragma once
#include <cstdint>

namespace bios {

void SetVideoMode(uint8_t mode);                                 // AH = 00h; clears the screen
void WritePixel(uint16_t column, uint16_t row, uint8_t colour);  // AH = 0Ch, page 0
// AX = 1012h: loads count colour registers from first on, red, green, blue each.
void SetDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb);

}  // namespace bios
