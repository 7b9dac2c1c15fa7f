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

// What InitGraph starts afresh: the mode's size and aspect, the colours, the
// text style and the current position. Drawing covers the whole screen.
struct Drawing {
  int maxX = 639, maxY = 479;
  uint16_t xasp = 10000, yasp = 10000;
  int colour = 15;
  int fillPattern = SolidFill;
  int fillColour = 15;
  int font = DefaultFont, direction = HorizDir, charSize = 1;
  int horiz = LeftText, vert = TopText;
  int cpX = 0, cpY = 0;
};

// The library's state in a machine; a new machine has nothing registered.
struct State {
  bool open = false;
  uint8_t modeBefore = 0;
  bool driverRegistered = false;
  std::vector<ModeInfo> modes;  // the registered driver's table
  StrokedFont fonts[kMaxFonts + 1];
  int result = grOk;
  Drawing draw;
};

// The library's state in the current machine.
State& S();
// Traces one library call when the machine traces.
void Trace(const std::string& call);
// Traces a call with its numeric arguments, formatted only when the machine traces.
void TraceCall(const char* name, std::initializer_list<long> args);
// True when graphics is open; otherwise records grNoInitGraph.
bool Ready();

// Plots one pixel, clipped to the screen.
void Plot(int x, int y, int colour);
int Pixel(int x, int y);
void HLine(int x1, int x2, int y, int colour);
// Line in the given colour, both ends included.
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
