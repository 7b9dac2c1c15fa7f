#include "diashow/diashow.h"

#include <cstring>

#include "pc/crt.h"
#include "pc/runtime.h"
#include "shared/video_bios.h"

const std::string BaseName = kSlideBaseName;
dos::File PalFile;
dos::File ScrFile;
uint8_t RecordBuffer[kRecordSize];
uint16_t RecordsRead;
[[maybe_unused]] const bool kFresh = rt::FreshAtEveryRun(PalFile, ScrFile, RecordBuffer, RecordsRead);

// The intro screen: title, prompt, and one key (ESC ends here).
void ShowIntro() {
  crt::TextAttr = 30;
  crt::ClrScr();
  crt::Write("DIA-Shows $38-Pic\n", 49);
  crt::WriteLn();
  crt::Write("\n\nweiter mit   <key> or <ESC>  ", 41);
  if (crt::ReadKey() == 27) rt::Halt(0);
}

void DiashowMain() {
  std::memset(RecordBuffer, 0, sizeof RecordBuffer);
  RecordsRead = 0;
  ShowIntro();
  SetVideoMode(0x38);

  dos::Assign(PalFile, BaseName + ".PAL");
  dos::Assign(ScrFile, BaseName + ".SCR");
  dos::Reset(PalFile, kRecordSize);
  dos::Reset(ScrFile, kRecordSize);

  for (uint16_t column = 0; column < kColumns; ++column) {
    dos::BlockRead(ScrFile, RecordBuffer, 1, RecordsRead);
    for (uint16_t row = 0; row < kRows; ++row) WritePixel(column, row, RecordBuffer[row]);
  }
  dos::Close(ScrFile);

  crt::Sound(500);
  crt::Delay(500);
  crt::NoSound();

  for (;;) {
    if (crt::ReadKey() == 27) break;
    dos::BlockRead(PalFile, RecordBuffer, 1, RecordsRead);
    if (RecordsRead == 0) break;
    Palette palette;
    std::memcpy(palette.data(), RecordBuffer, palette.size());
    SetColorBlock(palette);
  }
  dos::Close(PalFile);
  SetVideoMode(3);
}
