#include "pc/window/keymap.h"

#include "SDL.h"
#include "pc/cp437.h"

namespace pc {

namespace {

WindowKey Char(uint8_t code) { return {WindowKeyAction::Key, {HostKey::Char, code}}; }
WindowKey TwoCode(uint8_t scan) { return {WindowKeyAction::Key, {HostKey::TwoCode, scan}}; }

// Keys without a character: the scan code the PC's keyboard gives them.
int ScanOf(int32_t sym) {
  switch (sym) {
    case SDLK_F1: return 59;
    case SDLK_F2: return 60;
    case SDLK_F3: return 61;
    case SDLK_F4: return 62;
    case SDLK_F5: return 63;
    case SDLK_F6: return 64;
    case SDLK_F7: return 65;
    case SDLK_F8: return 66;
    case SDLK_F9: return 67;
    case SDLK_F10: return 68;
    case SDLK_F11: return 133;
    case SDLK_F12: return 134;
    case SDLK_UP: return 72;
    case SDLK_DOWN: return 80;
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_HOME: return 71;
    case SDLK_END: return 79;
    case SDLK_PAGEUP: return 73;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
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

// Decodes one UTF-8 sequence at p (advancing p); 0xFFFFFFFF for a bad one.
char32_t NextUtf8(const unsigned char*& p) {
  constexpr char32_t kBad = 0xFFFFFFFF;
  unsigned char b = *p++;
  if (b < 0x80) return b;
  int more;
  char32_t ch;
  if ((b & 0xE0) == 0xC0) {
    more = 1;
    ch = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    more = 2;
    ch = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    more = 3;
    ch = b & 0x07;
  } else {
    return kBad;
  }
  for (int i = 0; i < more; ++i) {
    if ((*p & 0xC0) != 0x80) return kBad;  // also stops at the terminating 0
    ch = (ch << 6) | (*p++ & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (ch < kMin[more] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return kBad;
  return ch;
}

}  // namespace

WindowKey MapKeyDown(int32_t sym, uint16_t mod) {
  const bool alt = (mod & KMOD_ALT) != 0;
  if (sym == SDLK_F5 && CtrlOnly(mod)) return {WindowKeyAction::Screenshot, {}};
  if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && alt && (mod & KMOD_CTRL) == 0)
    return {WindowKeyAction::ToggleFullscreen, {}};
  if (sym == SDLK_PAUSE && (mod & KMOD_CTRL) != 0) return {WindowKeyAction::Key, {HostKey::Break, 0}};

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

std::vector<HostKey> MapTextInput(const char* utf8, uint16_t mod) {
  std::vector<HostKey> keys;
  if (utf8 == nullptr || CtrlOnly(mod)) return keys;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    char32_t ch = NextUtf8(p);
    if (ch < 0x20 || ch == 0x7F || ch == 0xFFFFFFFF) continue;
    if (auto code = Cp437FromUnicode(ch)) keys.push_back({HostKey::Char, *code});
  }
  return keys;
}

}  // namespace pc
