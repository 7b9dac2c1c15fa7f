// The generator's main flow: view 31 in scheme 7, computed, shown and written.
#include "fraktal/fraktal.h"
#include "pc/crt.h"

void PrepareScreen(uint8_t scheme) {
  SetVideoMode(0x38);
  DerivePixelSizes(CurrentView);
  BuildPalette(scheme);
  SetColorBlock(ThePalette);
}

void ProgramMain() {
  SelectView(31);
  PrepareScreen(7);
  RenderPicture();
  crt::ReadKey();
  SetVideoMode(0x03);
}
