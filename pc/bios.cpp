#include "pc/bios.h"

#include "pc/machine.h"

namespace bios {

void SetVideoMode(uint8_t mode) { pc::M().SetMode(mode & 0x7F); }

void WritePixel(uint16_t column, uint16_t row, uint8_t colour) { pc::M().PutPixel(column, row, colour); }

void SetDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb) { pc::M().SetDac(first, count, rgb); }

}  // namespace bios
