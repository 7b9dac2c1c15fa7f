// The scan over the screen: count, colour, pixel and file byte per pixel,
// then the closing tones.
#include <algorithm>
#include <vector>

#include "fraktal/count_workers.h"
#include "fraktal/fraktal.h"
#include "pc/crt.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "shared/picture_files.h"

dos::File PictureFile;
unsigned RenderThreads = 0;
bool PlainLoop = false;

namespace {

// The keyboard poll of one pixel: ESC ends the program, other keys are dropped.
void PollKeyboard() {
  if (crt::KeyPressed() && crt::ReadKey() == 27) rt::Halt(0);
}

void PutColour(int p, int q, uint8_t colour, bool toFile) {
  WritePixel(static_cast<uint16_t>(p), static_cast<uint16_t>(q), colour);
  if (toFile) dos::BlockWrite(PictureFile, &colour, 1);
}

void PutPixel(int p, int q, int16_t count, bool toFile) { PutColour(p, q, ColorIndex(count), toFile); }

void ScanPlain(bool toFile) {
  for (int p = 0; p < kColumns; p += ColumnStep)
    for (int q = 0; q < kRows; q += RowStep) PutPixel(p, q, EscapeCount(PixelX(p), PixelY(q)), toFile);
}

// The counts come from the workers; this thread keeps the order of the plain
// loop: the count of a pixel is ready, then one poll, the pixel, the byte.
void ScanFast(bool toFile) {
  ScanGrid grid{CurrentView, ColumnStep, RowStep};
  CountWorkers workers(grid, RenderThreads);
  pc::Machine& machine = pc::M();
  const int rows = grid.Rows();
  // The colour of every count, once: the same division per pixel, done ahead.
  std::vector<uint8_t> colours(static_cast<size_t>(std::max<int16_t>(CurrentView.MaxIter, 0)) + 1);
  for (size_t c = 0; c < colours.size(); ++c) colours[c] = ColorIndex(static_cast<int16_t>(c));
  for (int j = 0; j < grid.Columns(); ++j) {
    const int16_t* counts = workers.Column(j, [&machine] { machine.Service(); });
    const int p = j * ColumnStep;
    for (int k = 0; k < rows; ++k) {
      PollKeyboard();
      const int16_t count = counts[k];
      const bool known = count >= 0 && static_cast<size_t>(count) < colours.size();
      PutColour(p, k * RowStep, known ? colours[static_cast<size_t>(count)] : ColorIndex(count), toFile);
    }
  }
}

void Tones() {
  crt::Sound(300);
  crt::Delay(1200);
  crt::Sound(500);
  crt::Delay(1200);
  crt::NoSound();
}

}  // namespace

int16_t EscapeCount(long double cx, long double cy) {
  const int16_t count = EscapeIterations(cx, cy, CurrentView.BailOut, CurrentView.MaxIter);
  PollKeyboard();
  return count;
}

void RenderPicture() {
  ColorDivisor = ComputeColorDivisor(CurrentView.MaxIter);
  const bool full = ColumnStep == 1 && RowStep == 1;
  if (full) {
    dos::Assign(PictureFile, kPictureFileName);
    dos::Rewrite(PictureFile, 1);
    dos::BlockWrite(PictureFile, ThePalette.data(), static_cast<uint16_t>(ThePalette.size()));
  }
  if (PlainLoop)
    ScanPlain(full);
  else
    ScanFast(full);
  if (full) dos::Close(PictureFile);
  Tones();
}
