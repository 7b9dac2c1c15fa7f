// The window's keyboard: host key events to the codes the PC sees.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <string>

#include "pc/window/keymap.h"

namespace pc {
namespace {

constexpr uint16_t kNone = KMOD_NONE;
constexpr uint16_t kNum = KMOD_NUM;  // Num Lock on, as it mostly is

struct DownCase {
  const char* what;
  int32_t sym;
  uint16_t mod;
  WindowKeyAction action;
  Key::Kind kind;
  uint8_t code;
};

TEST(WindowKeymap, KeyDownTable) {
  using A = WindowKeyAction;
  const DownCase cases[] = {
      {"Esc", SDLK_ESCAPE, kNum, A::Key, Key::Char, 27},
      {"Return", SDLK_RETURN, kNum, A::Key, Key::Char, 13},
      {"keypad Enter", SDLK_KP_ENTER, kNum, A::Key, Key::Char, 13},
      {"Tab", SDLK_TAB, kNone, A::Key, Key::Char, 9},
      {"Backspace", SDLK_BACKSPACE, kNone, A::Key, Key::Char, 8},
      {"Ctrl+A", SDLK_a, KMOD_LCTRL, A::Key, Key::Char, 1},
      {"Ctrl+Z", SDLK_z, KMOD_RCTRL | kNum, A::Key, Key::Char, 26},
      {"Ctrl+Shift+C", SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, A::Key, Key::Char, 3},
      {"F1", SDLK_F1, kNone, A::Key, Key::TwoCode, 59},
      {"F10", SDLK_F10, kNone, A::Key, Key::TwoCode, 68},
      {"F11", SDLK_F11, kNone, A::Key, Key::TwoCode, 133},
      {"F12", SDLK_F12, kNone, A::Key, Key::TwoCode, 134},
      {"plain F5", SDLK_F5, kNone, A::Key, Key::TwoCode, 63},
      {"Up", SDLK_UP, kNum, A::Key, Key::TwoCode, 72},
      {"Down", SDLK_DOWN, kNone, A::Key, Key::TwoCode, 80},
      {"Left", SDLK_LEFT, kNone, A::Key, Key::TwoCode, 75},
      {"Right", SDLK_RIGHT, kNone, A::Key, Key::TwoCode, 77},
      {"Home", SDLK_HOME, kNone, A::Key, Key::TwoCode, 71},
      {"End", SDLK_END, kNone, A::Key, Key::TwoCode, 79},
      {"PgUp", SDLK_PAGEUP, kNone, A::Key, Key::TwoCode, 73},
      {"PgDn", SDLK_PAGEDOWN, kNone, A::Key, Key::TwoCode, 81},
      {"Ins", SDLK_INSERT, kNone, A::Key, Key::TwoCode, 82},
      {"Del", SDLK_DELETE, kNone, A::Key, Key::TwoCode, 83},
      {"keypad 8, Num Lock off", SDLK_KP_8, kNone, A::Key, Key::TwoCode, 72},
      {"keypad . , Num Lock off", SDLK_KP_PERIOD, kNone, A::Key, Key::TwoCode, 83},
      {"Ctrl+Pause", SDLK_PAUSE, KMOD_LCTRL, A::Key, Key::Break, 0},
      {"Pause", SDLK_PAUSE, kNone, A::Key, Key::Pause, 0},
      {"Shift+Pause", SDLK_PAUSE, KMOD_LSHIFT, A::Key, Key::Pause, 0},
      {"Ctrl+F5", SDLK_F5, KMOD_LCTRL, A::Screenshot, Key::Char, 0},
      {"Ctrl+Alt+F5", SDLK_F5, KMOD_LCTRL | KMOD_LALT, A::ToggleRecording, Key::Char, 0},
      {"Ctrl+AltGr+F5", SDLK_F5, KMOD_RCTRL | KMOD_RALT | kNum, A::ToggleRecording, Key::Char, 0},
      {"Ctrl+Shift+F5", SDLK_F5, KMOD_LCTRL | KMOD_LSHIFT, A::ToggleRecording, Key::Char, 0},
      {"Alt+Enter", SDLK_RETURN, KMOD_LALT, A::ToggleFullscreen, Key::Char, 0},
      {"Ctrl+F8", SDLK_F8, KMOD_RCTRL | kNum, A::ToggleMute, Key::Char, 0},
      {"Ctrl+Shift+F8", SDLK_F8, KMOD_LCTRL | KMOD_LSHIFT, A::ToggleMute, Key::Char, 0},
      {"plain F8", SDLK_F8, kNone, A::Key, Key::TwoCode, 66},
      {"Ctrl+F1", SDLK_F1, KMOD_LCTRL, A::ShowKeys, Key::Char, 0},
      {"Ctrl+F11", SDLK_F11, KMOD_RCTRL | kNum, A::PaceSlower, Key::Char, 0},
      {"Ctrl+F12", SDLK_F12, KMOD_LCTRL, A::PaceFaster, Key::Char, 0},
      {"Alt+F12", SDLK_F12, KMOD_LALT, A::Key, Key::TwoCode, 134},
      {"Ctrl+Alt+P", SDLK_p, KMOD_LCTRL | KMOD_LALT, A::Key, Key::Pause, 0},
      {"Ctrl+Alt+P, Num Lock on", SDLK_p, KMOD_RCTRL | KMOD_LALT | kNum, A::Key, Key::Pause, 0},
      {"Ctrl+P", SDLK_p, KMOD_LCTRL, A::Key, Key::Char, 16},
      {"Alt+P", SDLK_p, KMOD_LALT, A::None, Key::Char, 0},
      {"AltGr+P as Ctrl and the right Alt", SDLK_p, KMOD_LCTRL | KMOD_RALT, A::None, Key::Char, 0},
      {"AltGr+P as Mode", SDLK_p, KMOD_LCTRL | KMOD_LALT | KMOD_MODE, A::None, Key::Char, 0},
      // Printable keys come as text input, not here; nor do bare modifiers.
      {"letter", SDLK_a, kNone, A::None, Key::Char, 0},
      {"keypad 8, Num Lock on", SDLK_KP_8, kNum, A::None, Key::Char, 0},
      {"Shift", SDLK_LSHIFT, KMOD_LSHIFT, A::None, Key::Char, 0},
      // AltGr (Ctrl+Alt on some hosts) with a letter is a character, not Ctrl+letter.
      {"AltGr+Q", SDLK_q, KMOD_LCTRL | KMOD_RALT, A::None, Key::Char, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WindowKey k = MapKeyDown(c.sym, c.mod);
    EXPECT_EQ(k.action, c.action);
    if (c.action == A::Key) {
      EXPECT_EQ(k.key.kind, c.kind);
      if (c.kind != Key::Break) {
        EXPECT_EQ(k.key.code, c.code);
      }
    }
  }
}

std::string Codes(const std::vector<Key>& keys) {
  std::string s;
  for (const auto& k : keys) {
    EXPECT_EQ(k.kind, Key::Char);
    s += std::to_string(k.code) + " ";
  }
  return s;
}

TEST(WindowKeymap, TextInputToCodePage437) {
  struct Case {
    const char* what;
    const char* text;
    uint16_t mod;
    const char* codes;
  } cases[] = {
      {"ASCII", "a#5 ", kNone, "97 35 53 32 "},
      {"German umlauts and sharp s", "\xC3\xA4\xC3\x96\xC3\x9F", KMOD_LSHIFT, "132 153 225 "},
      {"AltGr character", "@", KMOD_RALT | KMOD_LCTRL, "64 "},
      {"no code page 437 byte: ignored", "x\xE2\x82\xAC" "y", kNone, "120 121 "},  // euro sign
      {"control characters are not text", "\x01\x1B\x7F", kNone, ""},
      {"Ctrl held: the key press already gave the code", "a", KMOD_LCTRL, ""},
      {"broken UTF-8 is skipped", "\xC3" "a\xFF" "b\xE2\x82", kNone, "97 98 "},
      {"overlong encoding is skipped", "\xC0\xAF" "c", kNone, "99 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Codes(MapTextInput(c.text, c.mod)), c.codes);
  }
  EXPECT_TRUE(MapTextInput(nullptr, kNone).empty());
}

}  // namespace
}  // namespace pc
