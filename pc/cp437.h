// Code page 437: the PC's character set, as Unicode.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace pc {

char32_t Cp437ToUnicode(uint8_t byte);                 // bytes 0..31 and 127 as their glyphs
std::optional<uint8_t> Cp437FromUnicode(char32_t ch);  // the byte of a character, if it has one
std::string Utf8(char32_t ch);

}  // namespace pc
