#include "pc/crt.h"

#include <string>

#include "pc/machine.h"
#include "pc/runtime.h"

namespace crt {

uint8_t TextAttr = 7;

namespace {

// The text window, 0-based screen cells, inclusive.
int windLeft = 0, windTop = 0, windRight = pc::kTextCols - 1, windBottom = pc::kTextRows - 1;
bool scanPending = false;
uint8_t pendingScan = 0;

pc::Screen& S() { return pc::M().screen(); }

void Put(int x, int y, uint8_t ch) {
  S().text[static_cast<size_t>(y) * pc::kTextCols + x] = static_cast<uint16_t>(ch | TextAttr << 8);
}

void ScrollUp() {
  auto& t = S().text;
  for (int y = windTop; y < windBottom; ++y)
    for (int x = windLeft; x <= windRight; ++x)
      t[static_cast<size_t>(y) * pc::kTextCols + x] = t[static_cast<size_t>(y + 1) * pc::kTextCols + x];
  for (int x = windLeft; x <= windRight; ++x) Put(x, windBottom, ' ');
}

void LineFeed() {
  pc::Screen& s = S();
  if (s.cursorY < windBottom) {
    ++s.cursorY;
  } else {
    ScrollUp();
  }
}

void Emit(uint8_t ch) {
  pc::Screen& s = S();
  switch (ch) {
    case 7: pc::M().Beep(); return;
    case 8: if (s.cursorX > windLeft) --s.cursorX; return;
    case 10: LineFeed(); return;
    case 13: s.cursorX = windLeft; return;
    default:
      Put(s.cursorX, s.cursorY, ch);
      if (++s.cursorX > windRight) {
        s.cursorX = windLeft;
        LineFeed();
      }
  }
}

void RawWrite(std::string_view text) {
  pc::Machine& m = pc::M();
  if (m.tracing() && !text.empty()) {
    std::string line = "out \"";
    for (unsigned char c : text) {
      if (c == '"' || c == '\\') line += '\\', line += static_cast<char>(c);
      else if (c < 32 || c >= 127) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        line += buf;
      } else line += static_cast<char>(c);
    }
    m.TraceLine(line + "\"");
  }
  for (unsigned char c : text) Emit(c);
  m.TextChanged();
}

// Ctrl-Break: a caret and C, a line end, and the program ends with 255.
void CheckBreak() {
  if (!pc::M().TakeBreak()) return;
  pc::M().TraceLine("break");
  RawWrite("^C\r\n");
  rt::Halt(255);
}

}  // namespace

namespace detail {
void Init() {
  TextAttr = 7;
  windLeft = 0;
  windTop = 0;
  windRight = pc::kTextCols - 1;
  windBottom = pc::kTextRows - 1;
  scanPending = false;
  pendingScan = 0;
}
}  // namespace detail

void ClrScr() {
  for (int y = windTop; y <= windBottom; ++y)
    for (int x = windLeft; x <= windRight; ++x) Put(x, y, ' ');
  S().cursorX = windLeft;
  S().cursorY = windTop;
  pc::M().TraceLine("clrscr");
  pc::M().TextChanged();
}

void GotoXY(int x, int y) {
  int ax = windLeft + x - 1, ay = windTop + y - 1;
  if (x < 1 || y < 1 || ax > windRight || ay > windBottom) return;
  S().cursorX = ax;
  S().cursorY = ay;
  pc::M().TextChanged();
}

int WhereX() { return S().cursorX - windLeft + 1; }
int WhereY() { return S().cursorY - windTop + 1; }

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > pc::kTextCols || y2 > pc::kTextRows || x1 > x2 || y1 > y2) return;
  windLeft = x1 - 1;
  windTop = y1 - 1;
  windRight = x2 - 1;
  windBottom = y2 - 1;
  S().cursorX = windLeft;
  S().cursorY = windTop;
  pc::M().TraceEvent("window ", x1, " ", y1, " ", x2, " ", y2);
}

void Write(std::string_view text, int width) {
  CheckBreak();
  if (width > 0 && static_cast<size_t>(width) > text.size()) {
    std::string padded(static_cast<size_t>(width) - text.size(), ' ');
    padded += text;
    RawWrite(padded);
  } else {
    RawWrite(text);
  }
}

void WriteInt(long value, int width) { Write(std::to_string(value), width); }

void WriteLn(std::string_view text, int width) {
  Write(text, width);
  RawWrite("\r\n");
}

uint8_t ReadKey() {
  CheckBreak();
  pc::Machine& m = pc::M();
  if (scanPending) {
    scanPending = false;
    m.TraceEvent("key ", pendingScan);
    return pendingScan;
  }
  for (;;) {
    pc::Keystroke k = m.Read();
    CheckBreak();
    if (k.ascii == 0 && k.scan == 0xFF) continue;
    if (k.ascii == 0) {
      scanPending = true;
      pendingScan = k.scan;
    }
    m.TraceEvent("key ", k.ascii);
    return k.ascii;
  }
}

bool KeyPressed() {
  bool ready = pc::M().Poll();
  CheckBreak();
  return scanPending || ready;
}

void Sound(uint16_t hz) { pc::M().Tone(hz); }
void Delay(uint16_t ms) { pc::M().Delay(ms); }
void NoSound() { pc::M().Tone(0); }

}  // namespace crt
