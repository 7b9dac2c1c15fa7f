// Shared state and helpers of the graphics library's source files.
#pragma once
#include <initializer_list>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/graph.h"

namespace graph::detail {

// One glyph of a stroked font: pen commands in font units, y up from the baseline.
struct Stroke {
  uint8_t op;  // 1 move, 2 draw
  int8_t x, y;
};
struct StrokedFont {
  bool present = false;
  int first = 0;
  int top = 0;     // units from the baseline up to the capitals' top
  int bottom = 0;  // units from the baseline down to the descenders (negative)
  std::vector<std::vector<Stroke>> glyphs;
  std::vector<uint8_t> widths;
};

struct ModeInfo {
  uint8_t biosMode;
  int maxX, maxY;
  uint16_t xasp;
};

struct State {
  const void* machine = nullptr;  // the machine this state belongs to
  bool open = false;
  uint8_t modeBefore = 0;
  bool driverRegistered = false;
  std::vector<ModeInfo> modes;  // the registered driver's table
  int result = grOk;
  int maxX = 639, maxY = 479;
  uint16_t xasp = 10000, yasp = 10000;
  // viewport: screen coordinates of its corners, clipping on or off
  int vx1 = 0, vy1 = 0, vx2 = 639, vy2 = 479;
  bool clip = true;
  int colour = 15;
  int fillPattern = SolidFill;
  int fillColour = 15;
  int font = DefaultFont, direction = HorizDir, charSize = 1;
  int horiz = LeftText, vert = TopText;
  int cpX = 0, cpY = 0;
  StrokedFont fonts[kMaxFonts + 1];
};

// The library's state for the current machine (fresh for a new machine).
State& S();
// Traces one library call when the machine traces.
void Trace(const std::string& call);
// Traces a call with its numeric arguments, formatted only when the machine traces.
void TraceCall(const char* name, std::initializer_list<long> args);
// True when graphics is open; otherwise records grNoInitGraph.
bool Ready();

// Plots in viewport coordinates, clipped to the viewport when clipping is on.
void Plot(int x, int y, int colour);
int Pixel(int x, int y);
void HLine(int x1, int x2, int y, int colour);
// Line in viewport coordinates with the given colour, both ends included.
void DrawLine(int x1, int y1, int x2, int y2, int colour);
// The colour that fills use: the fill colour, or 0 for the empty pattern.
int FillIndex();

// Outline pixels of an ellipse centred on (0, 0) with radii a and b, each
// point once; y grows downwards as on the screen.
struct Offset {
  int dx, dy;
};
std::vector<Offset> EllipseOutline(double a, double b);

}  // namespace graph::detail
