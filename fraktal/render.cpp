// The scan over the screen: count, colour, pixel and file byte per pixel,
// then the closing tones.
#include <optional>

#include "fraktal/escape_cost.h"
#include "fraktal/fraktal.h"
#include "fraktal/scan_colours.h"
#include "pc/crt.h"
#include "pc/pacer.h"
#include "pc/runtime.h"
#include "pc/service.h"
#include "shared/picture_files.h"

dos::File PictureFile;
// How the counts are computed (the test hook's choice, set before a run),
// not the program's state: a run leaves them as they are.
unsigned RenderThreads = 0;
bool PlainLoop = false;

namespace {

// A pixel's time on the PC's processor, for the view being drawn, at the
// machine's pace (which a window's keys may change while the picture grows).
escape_cost::Cycles PixelCost;

[[maybe_unused]] const bool kFresh = rt::FreshAtEveryRun(PictureFile, PixelCost);

inline const escape_cost::Cycles& PixelCostNow(const pc::Pacer& cpu) {
  if (cpu.speed() != PixelCost.speed) PixelCost = escape_cost::For(cpu.speed(), CurrentView.MaxIter);
  return PixelCost;
}

// The keyboard poll of one pixel: ESC ends the program, other keys are dropped.
inline void PollKeyboard() {
  if (crt::KeyPressed() && crt::ReadKey() == 27) rt::Halt(0);
}

void PutColour(int p, int q, const uint8_t& colour, bool toFile) {
  WritePixel(static_cast<uint16_t>(p), static_cast<uint16_t>(q), colour);
  if (toFile) dos::BlockWrite(PictureFile, &colour, 1);
}

void PutPixel(int p, int q, int16_t count, bool toFile) { PutColour(p, q, ColorIndex(count), toFile); }

void ScanPlain(bool toFile) {
  for (int p = 0; p < kColumns; p += ColumnStep)
    for (int q = 0; q < kRows; q += RowStep) PutPixel(p, q, EscapeCount(PixelX(p), PixelY(q)), toFile);
}

}  // namespace

// Kept out of line, so that its loop has the registers to itself. At the
// pace max a count takes no time, and its cost is not worked out.
[[gnu::noinline]] void DrawColumn(int p, const uint8_t* colours, const int16_t* counts, int rows, int rowStep,
                                  bool toFile) {
  pc::Pacer& cpu = pc::ThePacer();
  for (int k = 0; k < rows; ++k) {
    if (cpu.speed() != pc::Speed::Max) cpu.Busy(PixelCostNow(cpu).Of(counts[k]));
    PollKeyboard();
    PutColour(p, k * rowStep, colours[k], toFile);
  }
}

namespace {

// The counts come from the workers; this thread keeps the order of the plain
// loop: the colour of a pixel is ready, then one poll, the pixel, the byte.
void ScanFast(CountWorkers& counts, bool toFile) {
  pc::Service& service = pc::TheService();
  const int rows = counts.grid().Rows(), rowStep = RowStep;
  ScanColours(
      counts,
      [&](int j, const uint8_t* colours, const int16_t* columnCounts) {
        DrawColumn(j * ColumnStep, colours, columnCounts, rows, rowStep, toFile);
      },
      [&service] { service.Serve(); });
}

void Tones() {
  crt::Sound(300);
  crt::Delay(1200);
  crt::Sound(500);
  crt::Delay(1200);
  crt::NoSound();
}

}  // namespace

int16_t EscapeCount(Extended cx, Extended cy) {
  const int16_t count = EscapeIterations(cx, cy, CurrentView.BailOut, CurrentView.MaxIter);
  pc::ThePacer().Busy(PixelCostNow(pc::ThePacer()).Of(count));
  PollKeyboard();
  return count;
}

void RenderPicture() {
  ColorDivisor = ComputeColorDivisor(CurrentView.MaxIter);
  PixelCost = escape_cost::For(pc::ThePacer().speed(), CurrentView.MaxIter);
  const bool full = ColumnStep == 1 && RowStep == 1;
  // The fast scan's counts are computed from here on, while the file is
  // opened (replacing an old picture file takes a millisecond or so).
  std::optional<CountWorkers> counts;
  if (!PlainLoop) counts.emplace(ScanGrid{CurrentView, ColumnStep, RowStep}, RenderThreads);
  if (full) {
    dos::Assign(PictureFile, kPictureFileName);
    dos::Rewrite(PictureFile, 1);
    dos::BlockWrite(PictureFile, ThePalette.data(), static_cast<uint16_t>(ThePalette.size()));
  }
  if (PlainLoop) {
    ScanPlain(full);
  } else {
    ScanFast(*counts, full);
    counts.reset();
  }
  if (full) dos::Close(PictureFile);
  Tones();
}
