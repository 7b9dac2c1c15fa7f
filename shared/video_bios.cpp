#include "shared/video_bios.h"


// Interrupt 10h, AH = 00h: sets the mode and clears the screen (bit 7, which
// would keep it, is not honoured; the programs never set it).
void SetVideoMode(uint8_t mode) { pc::TheVideo().SetMode(mode & 0x7F); }

// Interrupt 10h, AX = 1012h for all 256 registers.
void SetColorBlock(const Palette& palette) { pc::TheVideo().SetDac(0, 256, palette.data()); }

void SetColorRegisters(uint16_t first, uint16_t count, const uint8_t* rgb) { pc::TheVideo().SetDac(first, count, rgb); }
