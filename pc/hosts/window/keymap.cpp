#include "pc/window/keymap.h"

#include <string_view>

#include "SDL.h"
#include "pc/cp437.h"

namespace pc {

namespace {

WindowKey Char(uint8_t code) { return {WindowKeyAction::Key, {Key::Char, code}}; }
WindowKey TwoCode(uint8_t scan) { return {WindowKeyAction::Key, {Key::TwoCode, scan}}; }

// Keys without a character: the scan code the PC's keyboard gives them.
int ScanOf(int32_t sym) {
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return scan::F(static_cast<int>(sym - SDLK_F1) + 1);
  switch (sym) {
    case SDLK_UP: return scan::kUp;
    case SDLK_DOWN: return scan::kDown;
    case SDLK_LEFT: return scan::kLeft;
    case SDLK_RIGHT: return scan::kRight;
    case SDLK_HOME: return scan::kHome;
    case SDLK_END: return scan::kEnd;
    case SDLK_PAGEUP: return scan::kPgUp;
    case SDLK_PAGEDOWN: return scan::kPgDn;
    case SDLK_INSERT: return scan::kIns;
    case SDLK_DELETE: return scan::kDel;
    default: return 0;
  }
}

// The keypad with Num Lock off works as the cursor block, as on the PC.
int32_t KeypadAsCursor(int32_t sym) {
  switch (sym) {
    case SDLK_KP_7: return SDLK_HOME;
    case SDLK_KP_8: return SDLK_UP;
    case SDLK_KP_9: return SDLK_PAGEUP;
    case SDLK_KP_4: return SDLK_LEFT;
    case SDLK_KP_6: return SDLK_RIGHT;
    case SDLK_KP_1: return SDLK_END;
    case SDLK_KP_2: return SDLK_DOWN;
    case SDLK_KP_3: return SDLK_PAGEDOWN;
    case SDLK_KP_0: return SDLK_INSERT;
    case SDLK_KP_PERIOD: return SDLK_DELETE;
    default: return sym;
  }
}

// Ctrl alone, not AltGr (which some hosts report as Ctrl+Alt).
bool CtrlOnly(uint16_t mod) {
  return (mod & KMOD_CTRL) != 0 && (mod & (KMOD_ALT | KMOD_MODE)) == 0;
}

}  // namespace

WindowKey MapKeyDown(int32_t sym, uint16_t mod) {
  const bool alt = (mod & KMOD_ALT) != 0;
  if (sym == SDLK_F5 && (mod & KMOD_CTRL) != 0) {
    // Ctrl+F5 a screenshot; Ctrl+Alt+F5 a recording, and Ctrl+Shift+F5 as
    // well, for desktops where Ctrl+Alt+F5 switches to a text console.
    if ((mod & (KMOD_ALT | KMOD_SHIFT)) != 0 && (mod & KMOD_GUI) == 0) return {WindowKeyAction::ToggleRecording, {}};
    if (CtrlOnly(mod)) return {WindowKeyAction::Screenshot, {}};
  }
  if (sym == SDLK_F8 && (mod & KMOD_CTRL) != 0 && !alt) return {WindowKeyAction::ToggleMute, {}};
  if (sym == SDLK_F1 && (mod & KMOD_CTRL) != 0 && !alt) return {WindowKeyAction::ShowKeys, {}};
  if (sym == SDLK_F11 && (mod & KMOD_CTRL) != 0 && !alt) return {WindowKeyAction::PaceSlower, {}};
  if (sym == SDLK_F12 && (mod & KMOD_CTRL) != 0 && !alt) return {WindowKeyAction::PaceFaster, {}};
  // Ctrl+Alt+P (the left Alt) is the Pause key for keyboards without one;
  // not AltGr+P (the right Alt, Ctrl+Alt on some hosts), where layouts put
  // characters.
  if (sym == SDLK_p && (mod & KMOD_CTRL) != 0 && (mod & KMOD_LALT) != 0 && (mod & (KMOD_RALT | KMOD_MODE)) == 0)
    return {WindowKeyAction::Key, {Key::Pause, 0}};
  if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && alt && (mod & KMOD_CTRL) == 0)
    return {WindowKeyAction::ToggleFullscreen, {}};
  if (sym == SDLK_PAUSE) return {WindowKeyAction::Key, {(mod & KMOD_CTRL) != 0 ? Key::Break : Key::Pause, 0}};

  switch (sym) {
    case SDLK_ESCAPE: return Char(27);
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Char(13);
    case SDLK_TAB: return Char(9);
    case SDLK_BACKSPACE: return Char(8);
    default: break;
  }
  if (sym >= SDLK_a && sym <= SDLK_z && CtrlOnly(mod))
    return Char(static_cast<uint8_t>(sym - SDLK_a + 1));

  if ((mod & KMOD_NUM) == 0) sym = KeypadAsCursor(sym);
  if (int scan = ScanOf(sym)) return TwoCode(static_cast<uint8_t>(scan));
  return {};
}

std::vector<Key> MapTextInput(const char* utf8, uint16_t mod) {
  std::vector<Key> keys;
  if (utf8 == nullptr || CtrlOnly(mod)) return keys;
  const std::string_view text(utf8);
  for (size_t i = 0; i < text.size();) {
    const char32_t ch = DecodeUtf8(text, i);
    if (ch < 0x20 || ch == 0x7F || ch == kBadUtf8) continue;
    if (auto code = Cp437FromUnicode(ch)) keys.push_back({Key::Char, *code});
  }
  return keys;
}

}  // namespace pc
