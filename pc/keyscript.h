// Key scripts: the keys a run types, and when.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc {

struct ScriptKey {
  enum Kind : uint8_t { Char, TwoCode, Break };
  Kind kind = Char;
  uint8_t code = 0;  // Char: the code; TwoCode: the scan code
  bool operator==(const ScriptKey&) const = default;
};

// One step of a script: a key, or a {...} group typed at once.
struct ScriptItem {
  std::vector<ScriptKey> keys;
  uint64_t poll = 0;  // 0: typed at a key wait; N: just before the N-th poll
  bool operator==(const ScriptItem&) const = default;
};

// Parses a key script. On an error returns nothing and sets error to
// "position P: expected ..." (P counts characters from 1).
std::optional<std::vector<ScriptItem>> ParseKeyScript(const std::string& utf8, std::string& error);

}  // namespace pc
