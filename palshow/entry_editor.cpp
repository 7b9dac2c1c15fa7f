// The '#' command: one palette entry typed in blind as four numbers.
#include <string>

#include "palshow/palshow.h"
#include "pc/crt.h"
#include "shared/video_bios.h"

namespace {

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

}  // namespace

bool ConvertNumber(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i < text.size() && text[i] == '$') {
    ++i;
    if (i == text.size()) return false;
    uint64_t pattern = 0;
    for (; i < text.size(); ++i) {
      int d = HexDigit(text[i]);
      if (d < 0) return false;
      pattern = pattern * 16 + static_cast<uint64_t>(d);
      if (pattern > 0xFFFFFFFFu) return false;
    }
    // The digits are a 32-bit two's-complement pattern; the sign applies to it.
    uint32_t bits = static_cast<uint32_t>(pattern);
    if (negative) bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return true;
  }
  if (i == text.size()) return false;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    char ch = text[i];
    if (ch < '0' || ch > '9') return false;
    magnitude = magnitude * 10 + (ch - '0');
    if (magnitude > 2147483648LL) return false;
  }
  int64_t v = negative ? -magnitude : magnitude;
  if (v > 2147483647LL) return false;
  value = static_cast<int32_t>(v);
  return true;
}

uint8_t ReadNumber() {
  std::string text;
  for (;;) {
    uint8_t k = crt::ReadKey();
    if (k == 13) {
      int32_t value = 0;
      if (ConvertNumber(text, value)) return static_cast<uint8_t>(value & 0xFF);
      text.clear();
      crt::Write("\a");
      continue;
    }
    if (text.size() < 255) text.push_back(static_cast<char>(k));
  }
}

void AlterOnePal() {
  uint8_t n = ReadNumber();
  for (int c = 0; c < 3; ++c) {
    uint8_t v;
    do {
      v = ReadNumber();
      MyPal[3 * n + c] = v;
    } while (v >= 64);
  }
  SetColorRegisters(n, 1, &MyPal[3 * n]);
}
