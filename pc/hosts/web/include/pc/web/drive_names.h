// The names drive C: of the web page takes for its files: each one DOS name,
// a base of up to eight characters and an optional extension of one to three
// after a dot, of the characters DOS allows in names, and no device's name.
// The page checks uploads and its stored records by these tables
// (page-tables.mjs, written from them by pc_web_tables).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc {

constexpr size_t kDosBaseMost = 8;
constexpr size_t kDosExtensionMost = 3;

// The characters a DOS name may hold besides the letters and digits: as
// code page 437 bytes, the punctuation DOS allows and the accented letters
// (Ç to Ü, á to Ñ, and ß).
constexpr std::string_view kDosNameMarks = "!#$%&'()-@^_`{}~";
constexpr bool IsDosNameByte(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
         kDosNameMarks.find(static_cast<char>(b)) != std::string_view::npos || (b >= 128 && b <= 154) ||
         (b >= 160 && b <= 165) || b == 225;
}

// The devices' names, which no file's base may be (in any case).
constexpr std::array<std::string_view, 11> kDosDevices{"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                                        "COM3", "COM4", "LPT1", "LPT2", "LPT3"};

}  // namespace pc
