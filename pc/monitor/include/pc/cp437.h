// Code page 437: the PC's character set, as Unicode.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

char32_t Cp437ToUnicode(uint8_t byte);                 // bytes 0..31 and 127 as their glyphs
std::optional<uint8_t> Cp437FromUnicode(char32_t ch);  // the byte of a character, if it has one
std::string Utf8(char32_t ch);

// The character of UTF-8 text s that starts at byte pos, moving pos past it.
// An invalid form (a stray or missing continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF) gives kBadUtf8 and moves pos one byte on.
constexpr char32_t kBadUtf8 = 0xFFFFFFFF;
char32_t DecodeUtf8(std::string_view s, size_t& pos);

// The upper-case form of a letter of the set that has one there (a to z, and
// for example ä to Ä); every other byte as it is.
uint8_t Cp437Upper(uint8_t byte);

}  // namespace pc
