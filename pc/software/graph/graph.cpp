// Graphics library: driver and font registration, InitGraph / CloseGraph,
// error codes and messages, the drawing state.
#include <cstring>

#include "pc/graph/graph_internal.h"
#include "pc/memory.h"
#include "pc/pacer.h"
#include "pc/tracer.h"
#include "pc/video.h"

namespace graph {
namespace detail {

State& S() { return pc::Mem().graph(); }

void Trace(const std::string& call) {
  if (pc::TheTracer().on()) pc::TheTracer().Line("graph " + call);
}

void TraceCall(const char* name, std::initializer_list<long> args) {
  if (!pc::TheTracer().on()) return;
  std::string line = std::string("graph ") + name + "(";
  bool first = true;
  for (long v : args) {
    if (!first) line += ",";
    line += std::to_string(v);
    first = false;
  }
  pc::TheTracer().Line(line + ")");
}

bool Ready() {
  if (S().open) return true;
  S().result = grNoInitGraph;
  return false;
}

int FillIndex() {
  const Drawing& d = S().draw;
  return d.fillPattern == EmptyFill ? 0 : d.fillColour;
}

}  // namespace detail

using detail::S;
using detail::Trace;
using detail::TraceCall;

namespace {

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Checks a byte image: the sum of its bytes is 0 modulo 256.
bool ChecksumOk(const unsigned char* p, size_t size) {
  unsigned sum = 0;
  for (size_t i = 0; i < size; ++i) sum += p[i];
  return (sum & 0xFF) == 0;
}

// Driver image: "QDRV", name (8 bytes), total size, mode count, checksum byte,
// then per mode: BIOS mode, 0, largest column, largest row, Xasp (16-bit each).
constexpr size_t kDriverHead = 16;
constexpr size_t kDriverMode = 8;

// Font image: "QFNT", name (4), total size, first code, count, capitals' top,
// descenders' bottom, 0, checksum byte; stroke offsets (16-bit) and widths per
// glyph; the glyphs' pen commands (op, x, y) each ended by op 0.
constexpr size_t kFontHead = 16;

struct FontName {
  const char* name;
  int number;
};
constexpr FontName kFontNames[] = {{"TRIP", 1}, {"LITT", 2}, {"SANS", 3}, {"GOTH", 4},
                                   {"SCRI", 5}, {"SIMP", 6}, {"TSCR", 7}, {"LCOM", 8},
                                   {"EURO", 9}, {"BOLD", 10}};

int Fail(int code) {
  S().result = code;
  return code;
}

}  // namespace

int RegisterBGIdriver(const void* image) {
  Trace("RegisterBGIdriver");
  auto* p = static_cast<const unsigned char*>(image);
  if (!p || std::memcmp(p, "QDRV", 4) != 0 || std::memcmp(p + 4, "EGAVGA\0\0", 8) != 0)
    return Fail(grInvalidDriver);
  size_t size = U16(p + 12);
  size_t count = p[14];
  if (count == 0 || size != kDriverHead + count * kDriverMode || !ChecksumOk(p, size))
    return Fail(grInvalidDriver);
  std::vector<detail::ModeInfo> modes;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* m = p + kDriverHead + i * kDriverMode;
    modes.push_back({m[0], U16(m + 2), U16(m + 4), U16(m + 6)});
  }
  S().modes = std::move(modes);
  S().driverRegistered = true;
  return VGA;
}

int RegisterBGIfont(const void* image) {
  Trace("RegisterBGIfont");
  auto* p = static_cast<const unsigned char*>(image);
  if (!p || std::memcmp(p, "QFNT", 4) != 0) return Fail(grInvalidFont);
  int number = 0;
  for (const FontName& f : kFontNames)
    if (std::memcmp(p + 4, f.name, 4) == 0) number = f.number;
  size_t size = U16(p + 8);
  int first = p[10], count = p[11];
  if (number == 0 || count == 0 || first + count > 256 ||
      size < kFontHead + 3u * static_cast<size_t>(count) || !ChecksumOk(p, size))
    return Fail(grInvalidFont);
  detail::StrokedFont font;
  font.present = true;
  font.first = first;
  font.top = static_cast<int8_t>(p[12]);
  font.bottom = static_cast<int8_t>(p[13]);
  for (int g = 0; g < count; ++g) {
    size_t at = U16(p + kFontHead + 2 * g);
    std::vector<detail::Stroke> strokes;
    for (;; at += 3) {
      if (at + 3 > size) return Fail(grInvalidFont);
      uint8_t op = p[at];
      if (op == 0) break;
      if (op > 2) return Fail(grInvalidFont);
      strokes.push_back({op, static_cast<int8_t>(p[at + 1]), static_cast<int8_t>(p[at + 2])});
    }
    font.glyphs.push_back(std::move(strokes));
    font.widths.push_back(p[kFontHead + 2 * count + g]);
  }
  S().fonts[number] = std::move(font);
  return number;
}

void InitGraph(int16_t& graphDriver, int16_t& graphMode, const std::string& driverPath) {
  if (pc::TheTracer().on())
    Trace("InitGraph(" + std::to_string(graphDriver) + "," + std::to_string(graphMode) + ") \"" + driverPath + "\"");
  detail::State& s = S();
  if (s.open) CloseGraph();
  // What the hardware offers, as auto-detection finds it.
  int driver, mode;
  uint8_t bios;
  switch (pc::TheVideo().graphics()) {
    case pc::GraphicsHw::Vga640x480: driver = VGA; mode = VGAHi; bios = pc::kMode640x480; break;
    case pc::GraphicsHw::Ega640x350: driver = EGA; mode = EGAHi; bios = pc::kMode640x350; break;
    case pc::GraphicsHw::Cga640x200: driver = EGA; mode = EGALo; bios = pc::kMode640x200; break;
    default: driver = grNotDetected; mode = 0; bios = 0; break;
  }
  if (driver < 0) {
    graphDriver = static_cast<int16_t>(Fail(grNotDetected));
    return;
  }
  if (graphDriver != Detect) {
    // An explicit request: the driver must be the one found, the mode one it has.
    if (graphDriver != driver && !(graphDriver == VGA && driver == EGA)) {
      graphDriver = static_cast<int16_t>(Fail(grNotDetected));
      return;
    }
    constexpr uint8_t kVgaModes[] = {pc::kMode640x200, pc::kMode640x350, pc::kMode640x480};
    constexpr uint8_t kEgaModes[] = {pc::kMode640x200, pc::kMode640x350};
    bool vga = graphDriver == VGA;
    if (graphMode < 0 || graphMode > (vga ? 2 : 1) ||
        (vga ? kVgaModes : kEgaModes)[graphMode] > bios) {
      graphDriver = static_cast<int16_t>(Fail(grInvalidMode));
      return;
    }
    driver = graphDriver;
    mode = graphMode;
    bios = (vga ? kVgaModes : kEgaModes)[graphMode];
  }
  // No driver in memory and none on disk under the empty path.
  if (!s.driverRegistered) {
    graphDriver = static_cast<int16_t>(Fail(grFileNotFound));
    return;
  }
  const detail::ModeInfo* info = nullptr;
  for (const auto& m : s.modes)
    if (m.biosMode == bios) info = &m;
  if (!info) {
    graphDriver = static_cast<int16_t>(Fail(grInvalidMode));
    return;
  }
  s.modeBefore = pc::TheVideo().screen().mode;
  pc::TheVideo().SetMode(bios);
  s.open = true;
  s.result = grOk;
  s.draw = detail::Drawing{.maxX = info->maxX, .maxY = info->maxY, .xasp = info->xasp};
  graphDriver = static_cast<int16_t>(driver);
  graphMode = static_cast<int16_t>(mode);
}

int GraphResult() {
  int r = S().result;
  S().result = grOk;
  return r;
}

std::string GraphErrorMsg(int code) {
  switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "Graphics are not open: call InitGraph first";
    case grNotDetected: return "No graphics adapter found";
    case grFileNotFound: return "Graphics driver file not found";
    case grInvalidDriver: return "Not a valid graphics driver image";
    case grNoLoadMem: return "Too little memory to load the graphics driver";
    case grNoScanMem: return "Too little memory for a polygon fill";
    case grNoFloodMem: return "Too little memory for a flood fill";
    case grFontNotFound: return "Font file not found";
    case grNoFontMem: return "Too little memory to load the font";
    case grInvalidMode: return "The driver has no such graphics mode";
    case grError: return "Graphics error";
    case grIOerror: return "Graphics input/output error";
    case grInvalidFont: return "Not a valid font image";
    case grInvalidFontNum: return "No such font number";
    default: return "Graphics error " + std::to_string(code);
  }
}

void CloseGraph() {
  Trace("CloseGraph");
  detail::State& s = S();
  if (!s.open) return;
  s.open = false;
  pc::TheVideo().SetMode(s.modeBefore);
}

int GetMaxX() { return S().draw.maxX; }
int GetMaxY() { return S().draw.maxY; }

void GetAspectRatio(uint16_t& xasp, uint16_t& yasp) {
  xasp = S().draw.xasp;
  yasp = S().draw.yasp;
}

void SetColor(int colour) {
  TraceCall("SetColor", {colour});
  if (colour < 0 || colour > 15) {
    S().result = grError;
    return;
  }
  S().draw.colour = colour;
}

int GetColor() { return S().draw.colour; }

void SetFillStyle(int pattern, int colour) {
  TraceCall("SetFillStyle", {pattern, colour});
  if ((pattern != EmptyFill && pattern != SolidFill) || colour < 0 || colour > 15) {
    S().result = grError;
    return;
  }
  S().draw.fillPattern = pattern;
  S().draw.fillColour = colour;
}

void SetTextStyle(int font, int direction, int charSize) {
  TraceCall("SetTextStyle", {font, direction, charSize});
  detail::State& s = S();
  if (font < 0 || font > kMaxFonts) {
    s.result = grInvalidFontNum;
    return;
  }
  if (font != DefaultFont && !s.fonts[font].present) {
    s.result = grFontNotFound;  // not registered, and no font files on disk
    return;
  }
  s.draw.font = font;
  s.draw.direction = direction == VertDir ? VertDir : HorizDir;
  s.draw.charSize = charSize < 1 ? 1 : charSize > 10 ? 10 : charSize;
}

void SetTextJustify(int horiz, int vert) {
  TraceCall("SetTextJustify", {horiz, vert});
  if (horiz < LeftText || horiz > RightText || vert < BottomText || vert > TopText) {
    S().result = grError;
    return;
  }
  S().draw.horiz = horiz;
  S().draw.vert = vert;
}

int GetX() { return S().draw.cpX; }
int GetY() { return S().draw.cpY; }

void MoveTo(int x, int y) {
  TraceCall("MoveTo", {x, y});
  S().draw.cpX = x;
  S().draw.cpY = y;
}

void ClearDevice() {
  Trace("ClearDevice");
  if (!detail::Ready()) return;
  detail::Drawing& d = S().draw;
  pc::Video& video = pc::TheVideo();
  pc::Pacer& cpu = pc::ThePacer();
  for (int y = 0; y <= d.maxY; ++y) {
    cpu.Busy(cpu.costs().videoWrite * static_cast<uint64_t>((d.maxX + 8) / 8));  // eight pixels a byte, all planes at once
    for (int x = 0; x <= d.maxX; ++x) video.PutPixel(x, y, 0);
  }
  d.cpX = d.cpY = 0;
}

}  // namespace graph
