// Text from outside (a setting's value, a path, a line of the settings file,
// a key script) as a message may show it: printable ASCII as it is, every
// other byte as \xNN, so that no byte of it reaches the terminal as a control
// and every byte of it can be seen. Printable text is left as it is, so
// quoting a message twice changes nothing.
#pragma once
#include <string>
#include <string_view>

namespace pc {

inline std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace pc
