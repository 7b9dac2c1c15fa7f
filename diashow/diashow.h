// diashow: one slide picture in mode 38h, then one palette of the slide
// palette file per key.
#pragma once
#include <cstdint>
#include <string>

#include "pc/dos.h"
#include "shared/picture_files.h"

extern const std::string BaseName;
extern dos::File PalFile;
extern dos::File ScrFile;
extern uint8_t RecordBuffer[kRecordSize];
extern uint16_t RecordsRead;

void ShowIntro();
void DiashowMain();
