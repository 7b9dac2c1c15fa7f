// fraktal: escape-time pictures of the Mandelbrot set in BIOS mode 38h,
// written to the picture file "c:\X" while they are computed.
#pragma once
#include <cstdint>
#include <string>

#include "pc/dos.h"
#include "pc/extended.h"
#include "shared/video_bios.h"


// ---- views ----

// The rectangle of the plane on the screen, the escape test and its bound.
struct View {
  Extended XLeft = 0;   // real part of the left edge (column 0)
  Extended YTop = 0;    // imaginary part of the top edge (row 0): bottom + height
  Extended Width = 0;
  Extended Height = 0;
  Extended DeltaX = 0;  // Width / 1024, derived by PrepareScreen
  Extended DeltaY = 0;  // Height / 768, derived by PrepareScreen
  Extended BailOut = 0;
  int16_t MaxIter = 0;     // 0..32767
};

extern View CurrentView;

void SetView(Extended xLeft, Extended yBottom, Extended width, Extended height,
             Extended bailOut, int16_t maxIter);
// The one rule from pixels to points, used by every scan, test and benchmark:
// DeltaX := Width / 1024 and DeltaY := Height / 768, and the point of pixel
// (column p, row q) is (p·DeltaX + XLeft, YTop − q·DeltaY), all in extended.
inline void DerivePixelSizes(View& v) {
  v.DeltaX = v.Width / 1024;
  v.DeltaY = v.Height / 768;
}
inline void DerivePixelSizes() { DerivePixelSizes(CurrentView); }
inline Extended PointX(const View& v, int p) { return Extended(p) * v.DeltaX + v.XLeft; }
inline Extended PointY(const View& v, int q) { return v.YTop - Extended(q) * v.DeltaY; }
// Rows 1..31 of the table; every other number takes the default overview.
void SelectView(uint8_t number);

// ---- palette schemes ----

extern Palette ThePalette;  // the program's palette, all zero at start

void SetPaletteEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
// Schemes 1..7 set all 256 entries; any other number changes nothing.
void BuildPalette(uint8_t scheme);

// ---- renderer ----

// (MaxIter + kEpsilon) / 256 keeps the colour of count MaxIter at 255.
// kEpsilon is the extended value nearest 1e-10: exponent word 3FDDh, mantissa DBE6FECEBDEDD5BFh.
constexpr Extended kEpsilon = ExtendedFromBits(0x3FDD, 0xDBE6FECEBDEDD5BFu);

extern uint8_t ColumnStep;  // scan increments; both 1: full scan with the file
extern uint8_t RowStep;
extern Extended ColorDivisor;
extern dos::File PictureFile;

// Threads that compute the counts, the program's own included: 0 takes one per core.
extern unsigned RenderThreads;
// true: the one-thread loop over EscapeCount (the reference the fast renderer must equal).
extern bool PlainLoop;

// Escape count of c = cx + i·cy under the current view, with one keyboard
// poll: ESC ends the program (exit code 0), other keys are thrown away.
int16_t EscapeCount(Extended cx, Extended cy);
// The same count, computed without touching the keyboard.
int16_t EscapeIterations(Extended cx, Extended cy, Extended bailOut, int16_t maxIter);
// The same count again, cutting short an orbit that returns exactly to an
// earlier state (it can never escape, so its count is maxIter).
int16_t EscapeIterationsCycle(Extended cx, Extended cy, Extended bailOut, int16_t maxIter);

Extended ComputeColorDivisor(int16_t maxIter);
uint8_t ColorIndex(int16_t count);  // through ColorDivisor

// The point of pixel (column p, row q) of the current view.
inline Extended PixelX(int p) { return PointX(CurrentView, p); }
inline Extended PixelY(int q) { return PointY(CurrentView, q); }

// Computes, draws and writes the picture, then sounds the two tones.
void RenderPicture();
// One sampled column p of the fast scan, row by row (row k is k·rowStep):
// the count's time on the PC's processor, one poll, the pixel, and with
// toFile the byte into PictureFile. The counts' time is the view's that
// RenderPicture set up (at the pace max there is none).
void DrawColumn(int p, const uint8_t* colours, const int16_t* counts, int rows, int rowStep, bool toFile);

// ---- program flow ----

void PrepareScreen(uint8_t scheme);
void ProgramMain();
