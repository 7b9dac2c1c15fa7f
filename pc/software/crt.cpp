#include "pc/crt.h"

#include <string>

#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/pacer.h"
#include "pc/runtime.h"
#include "pc/speaker.h"
#include "pc/tracer.h"
#include "pc/video.h"

namespace crt {

TextAttrVariable::operator uint8_t() const { return pc::Mem().console.attr; }

const TextAttrVariable& TextAttrVariable::operator=(uint8_t attr) const {
  pc::Mem().console.attr = attr;
  return *this;
}

namespace {

pc::Screen& S() { return pc::TheVideo().screen(); }
pc::ConsoleState& C() { return pc::Mem().console; }

void Put(int x, int y, uint8_t ch) {
  S().text[static_cast<size_t>(y) * pc::kTextCols + x] = static_cast<uint16_t>(ch | C().attr << 8);
}

void ScrollUp() {
  const pc::ConsoleState& w = C();
  auto& t = S().text;
  for (int y = w.top; y < w.bottom; ++y)
    for (int x = w.left; x <= w.right; ++x)
      t[static_cast<size_t>(y) * pc::kTextCols + x] = t[static_cast<size_t>(y + 1) * pc::kTextCols + x];
  for (int x = w.left; x <= w.right; ++x) Put(x, w.bottom, ' ');
}

void LineFeed() {
  pc::Screen& s = S();
  if (s.cursorY < C().bottom) {
    ++s.cursorY;
  } else {
    ScrollUp();
  }
}

void Emit(uint8_t ch) {
  pc::Screen& s = S();
  const pc::ConsoleState& w = C();
  switch (ch) {
    case 7: pc::TheSpeaker().Beep(); return;
    case 8: if (s.cursorX > w.left) --s.cursorX; return;
    case 10: LineFeed(); return;
    case 13: s.cursorX = w.left; return;
    default:
      Put(s.cursorX, s.cursorY, ch);
      if (++s.cursorX > w.right) {
        s.cursorX = w.left;
        LineFeed();
      }
  }
}

void RawWrite(std::string_view text) {
  if (pc::TheTracer().on() && !text.empty()) {
    std::string line = "out \"";
    for (unsigned char c : text) {
      if (c == '"' || c == '\\') line += '\\', line += static_cast<char>(c);
      else if (c < 32 || c >= 127) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        line += buf;
      } else line += static_cast<char>(c);
    }
    pc::TheTracer().Line(line + "\"");
  }
  for (unsigned char c : text) Emit(c);
  pc::TheVideo().TextChanged();
}

// Ctrl-Break: a caret and C, a line end, and the program ends with 255.
void CheckBreak() {
  if (pc::TheKeyboard().TakeBreak()) detail::Break();
}

}  // namespace

void detail::Break() {
  pc::TheTracer().Line("break");
  RawWrite("^C\r\n");
  rt::Halt(pc::kExitAborted);
}

void ClrScr() {
  const pc::ConsoleState& w = C();
  for (int y = w.top; y <= w.bottom; ++y)
    for (int x = w.left; x <= w.right; ++x) Put(x, y, ' ');
  S().cursorX = w.left;
  S().cursorY = w.top;
  pc::TheTracer().Line("clrscr");
  pc::TheVideo().TextChanged();
}

void GotoXY(int x, int y) {
  const pc::ConsoleState& w = C();
  int ax = w.left + x - 1, ay = w.top + y - 1;
  if (x < 1 || y < 1 || ax > w.right || ay > w.bottom) return;
  S().cursorX = ax;
  S().cursorY = ay;
  pc::TheVideo().TextChanged();
}

int WhereX() { return S().cursorX - C().left + 1; }
int WhereY() { return S().cursorY - C().top + 1; }

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > pc::kTextCols || y2 > pc::kTextRows || x1 > x2 || y1 > y2) return;
  pc::ConsoleState& w = C();
  w.left = x1 - 1;
  w.top = y1 - 1;
  w.right = x2 - 1;
  w.bottom = y2 - 1;
  S().cursorX = w.left;
  S().cursorY = w.top;
  pc::TheTracer().Event("window ", x1, " ", y1, " ", x2, " ", y2);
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
  pc::Keyboard& keyboard = pc::TheKeyboard();
  pc::ConsoleState& c = pc::Mem().console;
  if (c.scanPending) {
    c.scanPending = false;
    keyboard.HoldKey(false);
    pc::TheTracer().Event("key ", c.pendingScan);
    return c.pendingScan;
  }
  for (;;) {
    const pc::Key k = keyboard.Read();
    CheckBreak();
    if (k.kind == pc::Key::Break) continue;
    // A two-code key, and a keystroke of character code 0, read as 0 and then the scan code.
    const uint8_t code = k.kind == pc::Key::Char ? k.code : 0;
    if (code == 0) {
      c.scanPending = true;
      keyboard.HoldKey(true);  // the next poll finds the second code
      c.pendingScan = k.kind == pc::Key::TwoCode ? k.code : 0;
    }
    pc::TheTracer().Event("key ", code);
    return code;
  }
}


void Sound(uint16_t hz) { pc::TheSpeaker().Tone(hz); }
void Delay(uint16_t ms) { pc::ThePacer().Delay(ms); }
void NoSound() { pc::TheSpeaker().Tone(0); }

}  // namespace crt
