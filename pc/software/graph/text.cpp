// Graphics library: text in the 8 x 8 default font and in stroked fonts.
#include <algorithm>
#include <cmath>

#include "pc/graph/graph_internal.h"

namespace graph {

using detail::S;
using detail::Trace;

namespace {

// All 256 codes of code page 437, as the PC's 8 x 8 character set.
const uint8_t kDefaultFont[256][8] = {
#include "pc/graph/fonts/default_font.inc"
};

// Stroked fonts: a size of n draws 3n/8 pixels per font unit (size 4: 1.5).
double StrokeScale(int charSize) { return 3.0 * charSize / 8.0; }

int GlyphWidth(const detail::StrokedFont& f, unsigned char c) {
  int i = c - f.first;
  return i >= 0 && i < static_cast<int>(f.widths.size()) ? f.widths[i] : 0;
}

// Plots a point given along and across the writing direction.
void PlotDir(int ox, int oy, int along, int down, int colour) {
  if (S().draw.direction == VertDir)
    detail::Plot(ox + down, oy - along, colour);  // text runs upwards
  else
    detail::Plot(ox + along, oy + down, colour);
}

// A stroke drawn with a square pen of the given size (in pixels), so that the
// parallel strokes of a triplex face close up into solid bold lines.
void LineDir(int ox, int oy, int a1, int d1, int a2, int d2, int pen, int colour) {
  int x1 = a1, y1 = d1, x2 = a2, y2 = d2;
  if (S().draw.direction == VertDir) {
    x1 = d1; y1 = -a1; x2 = d2; y2 = -a2;
  }
  int lo = 0;  // the pen grows right and down from the stroke, keeping the top edge
  for (int py = lo; py < lo + pen; ++py)
    for (int px = lo; px < lo + pen; ++px)
      detail::DrawLine(ox + x1 + px, oy + y1 + py, ox + x2 + px, oy + y2 + py, colour);
}

// Draws text whose top-left corner (in the writing direction) is at (ox, oy).
void Draw(int ox, int oy, std::string_view text) {
  const detail::State& s = S();
  int colour = s.draw.colour;
  if (s.draw.font == DefaultFont) {
    int n = s.draw.charSize;
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t* rows = kDefaultFont[static_cast<unsigned char>(text[i])];
      for (int r = 0; r < 8; ++r)
        for (int col = 0; col < 8; ++col)
          if (rows[r] & (0x80 >> col))
            for (int dy = 0; dy < n; ++dy)
              for (int dx = 0; dx < n; ++dx)
                PlotDir(ox, oy, static_cast<int>(i) * 8 * n + col * n + dx, r * n + dy, colour);
    }
    return;
  }
  const detail::StrokedFont& f = s.fonts[s.draw.font];
  double k = StrokeScale(s.draw.charSize);
  int penSize = std::max(1, static_cast<int>(std::floor(k + 0.5)));
  double pen = 0;  // font units along the line
  auto px = [&](double v) { return static_cast<int>(std::floor(v * k + 0.5)); };
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    int i = c - f.first;
    if (i < 0 || i >= static_cast<int>(f.glyphs.size())) continue;
    int lastA = 0, lastD = 0;
    for (const detail::Stroke& st : f.glyphs[i]) {
      int a = px(pen + st.x), d = px(f.top - st.y);
      if (st.op == 2) LineDir(ox, oy, lastA, lastD, a, d, penSize, colour);
      lastA = a;
      lastD = d;
    }
    pen += f.widths[i];
  }
}

}  // namespace

int TextWidth(std::string_view text) {
  const detail::State& s = S();
  if (s.draw.font == DefaultFont) return static_cast<int>(text.size()) * 8 * s.draw.charSize;
  const detail::StrokedFont& f = s.fonts[s.draw.font];
  int units = 0;
  for (char c : text) units += GlyphWidth(f, static_cast<unsigned char>(c));
  return static_cast<int>(std::floor(units * StrokeScale(s.draw.charSize) + 0.5));
}

int TextHeight(std::string_view) {
  const detail::State& s = S();
  if (s.draw.font == DefaultFont) return 8 * s.draw.charSize;
  const detail::StrokedFont& f = s.fonts[s.draw.font];
  return static_cast<int>(std::floor((f.top - f.bottom) * StrokeScale(s.draw.charSize) + 0.5));
}

namespace {

// Top-left corner of the text for the justification in force.
void Corner(int x, int y, std::string_view text, int& ox, int& oy) {
  const detail::State& s = S();
  int w = TextWidth(text), h = TextHeight(text);
  int along = s.draw.horiz == CenterText ? w / 2 : s.draw.horiz == RightText ? w : 0;
  int down = s.draw.vert == TopText ? 0 : s.draw.vert == 1 ? h / 2 : h;
  if (s.draw.font != DefaultFont && s.draw.vert == BottomText) {
    // Stroked text stands on its baseline.
    down = static_cast<int>(std::floor(s.fonts[s.draw.font].top * StrokeScale(s.draw.charSize) + 0.5));
  }
  if (s.draw.direction == VertDir) {
    ox = x - down;
    oy = y + along;
  } else {
    ox = x - along;
    oy = y - down;
  }
}

}  // namespace

void OutTextXY(int x, int y, std::string_view text) {
  Trace("OutTextXY(" + std::to_string(x) + "," + std::to_string(y) + ",\"" + std::string(text) + "\")");
  if (!detail::Ready()) return;
  int ox, oy;
  Corner(x, y, text, ox, oy);
  Draw(ox, oy, text);
}

void OutText(std::string_view text) {
  Trace("OutText(\"" + std::string(text) + "\")");
  if (!detail::Ready()) return;
  detail::State& s = S();
  int ox, oy;
  Corner(s.draw.cpX, s.draw.cpY, text, ox, oy);
  Draw(ox, oy, text);
  // Left-justified horizontal text moves the current position past itself.
  if (s.draw.direction == HorizDir && s.draw.horiz == LeftText) s.draw.cpX += TextWidth(text);
}

}  // namespace graph
