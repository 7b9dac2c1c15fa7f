// What the window does with the host keyboard: keys typed into the PC and
// the window's own keys. Pure functions over SDL's key events, so that the
// mapping can be checked without a display.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/host.h"

namespace pc {

enum class WindowKeyAction : uint8_t {
  None,              // nothing for the PC (a printable key comes as text input)
  Key,               // the key is typed into the PC
  Screenshot,        // Ctrl+F5: save the screen as a PNG
  ToggleRecording,   // Ctrl+Alt+F5 (or Ctrl+Shift+F5): start or stop a video
  ToggleFullscreen,  // Alt+Enter
  ToggleMute,        // Ctrl+F8: the speaker off and on
  ShowKeys,          // Ctrl+F1: the keys over the monitor until the next key
  PaceSlower,        // Ctrl+F11: the processor's pace one step slower
  PaceFaster,        // Ctrl+F12: one step faster
};

struct WindowKey {
  WindowKeyAction action = WindowKeyAction::None;
  Key key{};
};

// A key press (SDL_Keycode sym, SDL_Keymod mod), repeats included.
WindowKey MapKeyDown(int32_t sym, uint16_t mod);

// A text input event (UTF-8) with the modifiers held at that moment: each
// character that has a code page 437 code. Control characters are left to
// MapKeyDown, and so is everything typed with Ctrl held (Ctrl+letter must not
// arrive twice), except with AltGr, where layouts put printable characters.
std::vector<Key> MapTextInput(const char* utf8, uint16_t mod);

}  // namespace pc
