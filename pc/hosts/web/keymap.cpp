#include "pc/web/keymap.h"

#include <array>
#include <utility>

#include "pc/cp437.h"

namespace pc {

namespace {

// Keys without a character: the scan code the PC's keyboard gives them.
constexpr std::array<std::pair<std::string_view, uint8_t>, 22> kTwoCode{{
    {"F1", 59}, {"F2", 60}, {"F3", 61}, {"F4", 62}, {"F5", 63}, {"F6", 64},
    {"F7", 65}, {"F8", 66}, {"F9", 67}, {"F10", 68}, {"F11", 133}, {"F12", 134},
    {"ArrowUp", 72}, {"ArrowDown", 80}, {"ArrowLeft", 75}, {"ArrowRight", 77},
    {"Home", 71}, {"End", 79}, {"PageUp", 73}, {"PageDown", 81}, {"Insert", 82}, {"Delete", 83},
}};

constexpr std::array<std::pair<std::string_view, uint8_t>, 4> kControl{{
    {"Escape", 27}, {"Enter", 13}, {"Tab", 9}, {"Backspace", 8},
}};

}  // namespace

std::vector<std::string_view> WebKeyNames() {
  std::vector<std::string_view> names;
  for (const auto& [n, code] : kControl) names.push_back(n);
  for (const auto& [n, scan] : kTwoCode) names.push_back(n);
  names.push_back("Pause");
  names.push_back("Cancel");
  return names;
}

std::optional<Key> MapWebKey(std::string_view name, char32_t ch, unsigned mods) {
  // Ctrl alone, not AltGr (which some systems report as Ctrl+Alt).
  const bool ctrlOnly = (mods & kWebCtrl) != 0 && (mods & (kWebAlt | kWebAltGraph)) == 0;
  // Ctrl+Pause: browsers name it "Pause" or, as the key's control meaning, "Cancel".
  if ((mods & kWebCtrl) != 0 && (name == "Pause" || name == "Cancel")) return Key{Key::Break, 0};
  if (name == "Pause") return Key{Key::Pause, 0};
  for (const auto& [n, code] : kControl)
    if (name == n) return Key{Key::Char, code};
  for (const auto& [n, scan] : kTwoCode)
    if (name == n) return Key{Key::TwoCode, scan};
  if (ch == 0) return std::nullopt;
  if (ctrlOnly) {
    if (ch >= 'a' && ch <= 'z') return Key{Key::Char, static_cast<uint8_t>(ch - 'a' + 1)};
    if (ch >= 'A' && ch <= 'Z') return Key{Key::Char, static_cast<uint8_t>(ch - 'A' + 1)};
    return std::nullopt;  // the browser's own shortcuts
  }
  if (ch < 0x20 || ch == 0x7F) return std::nullopt;
  if (auto code = Cp437FromUnicode(ch)) return Key{Key::Char, *code};
  return std::nullopt;
}

}  // namespace pc
