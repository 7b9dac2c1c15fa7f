// Key scripts: the keys a run types, and when.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/key.h"

namespace pc {

// One step of a script: a key, or a {...} group typed at once.
struct ScriptItem {
  std::vector<Key> keys;
  uint64_t poll = 0;  // 0: typed at a key wait; N: just before the N-th poll
  bool operator==(const ScriptItem&) const = default;
};

// The longest script, in bytes of its text.
constexpr size_t kMaxKeyScriptBytes = size_t{16} << 20;

// Parses a key script. On an error returns nothing and sets error to
// "position P: expected ..." (P counts characters from 1).
std::optional<std::vector<ScriptItem>> ParseKeyScript(const std::string& utf8, std::string& error);

// A script's text that parses back to items.
std::string FormatKeyScript(const std::vector<ScriptItem>& items);

// A parsed key script, as the settings hold it.
struct KeyScript {
  std::vector<ScriptItem> items;
  KeyScript() = default;
  // A script written in code (tests, tools): a script error throws std::invalid_argument.
  KeyScript(const std::string& text);  // NOLINT: a script's text stands for the script
  KeyScript(const char* text) : KeyScript(std::string(text)) {}  // NOLINT
  bool operator==(const KeyScript&) const = default;
};

}  // namespace pc
