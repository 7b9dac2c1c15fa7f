// The console library: text screen output, keyboard and speaker, as the
// programs use them. Text is bytes of code page 437.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/keyboard.h"

namespace crt {

// Attribute of the characters written from now on (foreground | background << 4).
// The variable lives in the machine; this stands for it as `TextAttr := 30` did.
struct TextAttrVariable {
  operator uint8_t() const;
  const TextAttrVariable& operator=(uint8_t attr) const;
};
inline constexpr TextAttrVariable TextAttr{};

void ClrScr();                            // clears the window in TextAttr, cursor to its top-left
void GotoXY(int x, int y);                // 1-based, inside the window
int WhereX();
int WhereY();
void Window(int x1, int y1, int x2, int y2);  // 1-based screen columns and rows

// Writes text, right-aligned in a field of width (blanks in front when the
// field is wider). Byte 7 beeps, 8 moves back, 10 moves down a row, 13 to the
// window's left edge; every other byte shows as its glyph.
void Write(std::string_view text, int width = 0);
void WriteInt(long value, int width = 0);
void WriteLn(std::string_view text = {}, int width = 0);  // text, then CR LF

uint8_t ReadKey();   // waits; a two-code key gives 0 and then its scan code
namespace detail {
[[noreturn]] void Break();  // Ctrl-Break taken: ^C, a line end, the end with 255
}

// A poll: is a code ready? Inline, as most polls find nothing and only count
// (a quiet poll: no key, no second code, no Ctrl-Break waits).
inline bool KeyPressed() {
  pc::Keyboard& keyboard = pc::TheKeyboard();
  if (keyboard.QuietPoll()) return false;
  const bool ready = keyboard.PollNow();
  if (keyboard.TakeBreak()) detail::Break();
  return ready;
}

void Sound(uint16_t hz);
void Delay(uint16_t ms);
void NoSound();

}  // namespace crt
