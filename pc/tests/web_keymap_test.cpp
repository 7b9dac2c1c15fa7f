// The web page's keyboard: browser key values to the codes the PC sees, the
// same codes the window gives the same keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "pc/web/keymap.h"

namespace pc {
namespace {

struct Case {
  const char* what;
  const char* name;  // the key value of a named key, "" for a character
  char32_t ch;
  unsigned mods;
  std::optional<Key> want;
};

Key C(uint8_t code) { return {Key::Char, code}; }
Key T(uint8_t scan) { return {Key::TwoCode, scan}; }

TEST(WebKeymap, Table) {
  const unsigned ctrl = kWebCtrl, alt = kWebAlt, altGr = kWebAltGraph;
  const Case cases[] = {
      {"Esc", "Escape", 0, 0, C(27)},
      {"Enter", "Enter", 0, 0, C(13)},
      {"Tab", "Tab", 0, 0, C(9)},
      {"Backspace", "Backspace", 0, 0, C(8)},
      {"letter", "", U'x', 0, C('x')},
      {"shifted letter", "", U'N', 0, C('N')},
      {"digit", "", U'0', 0, C('0')},
      {"#", "", U'#', 0, C('#')},
      {"blank", "", U' ', 0, C(' ')},
      {"umlaut: its code page 437 code", "", U'ä', 0, C(132)},
      {"sharp s", "", U'ß', 0, C(225)},
      {"no code page 437 code", "", U'€', 0, std::nullopt},
      {"AltGr character (reported with Ctrl and Alt)", "", U'@', ctrl | alt | altGr, C('@')},
      {"AltGr character (Ctrl and Alt only)", "", U'{', ctrl | alt, C('{')},
      {"Ctrl+A", "", U'a', ctrl, C(1)},
      {"Ctrl+Shift+R", "", U'R', ctrl, C(18)},
      {"Ctrl+Z", "", U'z', ctrl, C(26)},
      {"Ctrl with a digit: the browser's", "", U'1', ctrl, std::nullopt},
      {"F1", "F1", 0, 0, T(59)},
      {"F10", "F10", 0, 0, T(68)},
      {"F11", "F11", 0, 0, T(133)},
      {"F12", "F12", 0, 0, T(134)},
      {"Up", "ArrowUp", 0, 0, T(72)},
      {"Down", "ArrowDown", 0, 0, T(80)},
      {"Left", "ArrowLeft", 0, 0, T(75)},
      {"Right", "ArrowRight", 0, 0, T(77)},
      {"Home", "Home", 0, 0, T(71)},
      {"End", "End", 0, 0, T(79)},
      {"Page Up", "PageUp", 0, 0, T(73)},
      {"Page Down", "PageDown", 0, 0, T(81)},
      {"Insert", "Insert", 0, 0, T(82)},
      {"Delete", "Delete", 0, 0, T(83)},
      {"Ctrl+Pause", "Pause", 0, ctrl, Key{Key::Break, 0}},
      {"Ctrl+Pause as Cancel", "Cancel", 0, ctrl, Key{Key::Break, 0}},
      {"Pause", "Pause", 0, 0, Key{Key::Pause, 0}},
      {"Shift alone", "Shift", 0, 0, std::nullopt},
      {"dead key", "Dead", 0, 0, std::nullopt},
      {"control character typed", "", 0x7F, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = MapWebKey(c.name, c.ch, c.mods);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    if (!got) continue;
    EXPECT_EQ(got->kind, c.want->kind) << c.what;
    EXPECT_EQ(got->code, c.want->code) << c.what;
  }
}

// The page counts a key by its name as one of the PC's (a wait goes on) when
// the host knows the name: each of them is a key of the PC's (Cancel is
// Ctrl+Pause's name, so with Ctrl), and each of the named keys above is there.
TEST(WebKeymap, NamesThePageCounts) {
  const auto names = WebKeyNames();
  for (const std::string_view n : names)
    EXPECT_TRUE(MapWebKey(n, 0, n == "Cancel" ? unsigned{kWebCtrl} : 0u).has_value()) << n;
  for (const char* n : {"Escape", "Enter", "Tab", "Backspace", "F1", "F10", "F11", "F12", "ArrowUp", "ArrowDown",
                        "ArrowLeft", "ArrowRight", "Home", "End", "PageUp", "PageDown", "Insert", "Delete", "Pause",
                        "Cancel"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  EXPECT_EQ(names.size(), 28u);  // F1 to F12 and the 16 above them
}

}  // namespace
}  // namespace pc
