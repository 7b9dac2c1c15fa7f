// A key typed into the machine, from a key script or from the host keyboard,
// and the scan codes of the PC keyboard's keys without a character.
#pragma once
#include <cstdint>
#include <string_view>

namespace pc {

struct Key {
  enum Kind : uint8_t {
    Char,     // a keystroke with a character code (code 0 reads as 0 and then scan code 0)
    TwoCode,  // a keystroke that reads as 0 and then its scan code
    Break,    // Ctrl-Break: never enters the type-ahead buffer
    Pause,    // the Pause key: the machine halts until the next key, which it takes
    Close,    // the host ends the run (its window closed): never enters the type-ahead buffer
  };
  Kind kind = Char;
  uint8_t code = 0;  // Char: the character code; TwoCode: the scan code
  bool operator==(const Key&) const = default;
};

// The scan codes of the two-code keys.
namespace scan {
constexpr uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
constexpr uint8_t kF11 = 133;
constexpr uint8_t kF12 = 134;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPgUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPgDn = 81;
constexpr uint8_t kIns = 82;
constexpr uint8_t kDel = 83;
// F1 to F12.
constexpr uint8_t F(int n) { return static_cast<uint8_t>(n <= 10 ? kF1 + n - 1 : kF11 + n - 11); }
}  // namespace scan

// The keys a key script names as <name>, besides <#N> and <^a> to <^z>.
struct NamedKey {
  std::string_view name;
  Key key;
};
inline constexpr NamedKey kNamedKeys[] = {
    {"esc", {Key::Char, 27}},
    {"ret", {Key::Char, 13}},
    {"tab", {Key::Char, 9}},
    {"bs", {Key::Char, 8}},
    {"lt", {Key::Char, '<'}},
    {"break", {Key::Break, 0}},
    {"pause", {Key::Pause, 0}},
    {"close", {Key::Close, 0}},
    {"f1", {Key::TwoCode, scan::F(1)}},
    {"f2", {Key::TwoCode, scan::F(2)}},
    {"f3", {Key::TwoCode, scan::F(3)}},
    {"f4", {Key::TwoCode, scan::F(4)}},
    {"f5", {Key::TwoCode, scan::F(5)}},
    {"f6", {Key::TwoCode, scan::F(6)}},
    {"f7", {Key::TwoCode, scan::F(7)}},
    {"f8", {Key::TwoCode, scan::F(8)}},
    {"f9", {Key::TwoCode, scan::F(9)}},
    {"f10", {Key::TwoCode, scan::F(10)}},
    {"f11", {Key::TwoCode, scan::kF11}},
    {"f12", {Key::TwoCode, scan::kF12}},
    {"up", {Key::TwoCode, scan::kUp}},
    {"down", {Key::TwoCode, scan::kDown}},
    {"left", {Key::TwoCode, scan::kLeft}},
    {"right", {Key::TwoCode, scan::kRight}},
    {"home", {Key::TwoCode, scan::kHome}},
    {"end", {Key::TwoCode, scan::kEnd}},
    {"pgup", {Key::TwoCode, scan::kPgUp}},
    {"pgdn", {Key::TwoCode, scan::kPgDn}},
    {"ins", {Key::TwoCode, scan::kIns}},
    {"del", {Key::TwoCode, scan::kDel}},
};

}  // namespace pc
