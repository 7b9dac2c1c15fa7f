// palshow's number rule against a second reading of it: leading blanks, an
// optional sign, then decimal digits (at most 2^31 in size, 2^31 - 1 when
// positive) or '$' and hex digits (a 32-bit pattern, the sign applied to
// it), nothing after.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/check.h"
#include "palshow/palshow.h"

namespace {

std::optional<int32_t> Expected(const std::string& s) {
  size_t i = s.find_first_not_of(' ');
  if (i == std::string::npos) return std::nullopt;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  const bool hex = i < s.size() && s[i] == '$';
  if (hex) ++i;
  const std::string digits = s.substr(i);
  if (digits.empty()) return std::nullopt;
  const std::string allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.find_first_not_of(allowed) != std::string::npos) return std::nullopt;
  const std::string significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
  if (significant.size() > (hex ? 8u : 10u)) return std::nullopt;
  const uint64_t v = significant.empty() ? 0 : std::stoull(significant, nullptr, hex ? 16 : 10);
  if (hex) return static_cast<int32_t>(negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v));
  if (v > (negative ? 2147483648ull : 2147483647ull)) return std::nullopt;
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 255));
  int32_t value = 12345;
  const bool ok = ConvertNumber(text, value);
  const auto want = Expected(text);
  FUZZ_CHECK(ok == want.has_value(), "\"%s\": %s, expected %s", text.c_str(), ok ? "a number" : "none",
             want ? "a number" : "none");
  if (ok) FUZZ_CHECK(value == *want, "\"%s\" gave %d, expected %d", text.c_str(), value, *want);
  return 0;
}
