// Key scripts: the keys a run types, and when.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// A parsed key script, as the settings hold it. Its keys are kept in two
// bytes each, with the [poll N] of the items that have one beside them, so
// that the longest script (16 Mi keys) takes about 32 MB; copies share them.
class KeyScript {
 public:
  KeyScript() = default;
  // A script written in code (tests, tools): a script error throws std::invalid_argument.
  KeyScript(const std::string& text);  // NOLINT: a script's text stands for the script
  KeyScript(const char* text) : KeyScript(std::string(text)) {}  // NOLINT

  // Parses a key script. On an error returns nothing and sets error to
  // "position P: expected ..." (P counts characters from 1).
  static std::optional<KeyScript> Parse(std::string_view utf8, std::string& error);

  bool empty() const { return keyCount() == 0; }
  size_t keyCount() const;
  // The items, one by one (for tests and tools; a long script is big this way).
  std::vector<ScriptItem> Items() const;
  bool operator==(const KeyScript& other) const;

  struct Data;

  // Goes through a script's keys in order, item by item.
  class Reader {
   public:
    Reader() = default;
    explicit Reader(const KeyScript& script);
    bool Done() const;
    // The item that holds the next key, counted from 0 (the count of items once done).
    size_t Item() const { return item_; }
    // That item's [poll N]; 0: typed at a key wait.
    uint64_t Poll() const { return itemPoll_; }
    // The next key; not when done.
    Key Take();

   private:
    void EnterItem();
    std::shared_ptr<const Data> data_;
    size_t key_ = 0;   // the next key
    size_t item_ = 0;
    size_t polls_ = 0;  // the [poll N] items before the next key's item
    uint64_t itemPoll_ = 0;
  };

 private:
  std::shared_ptr<const Data> data_;
};

// Parses a key script into its items (for tests and tools).
std::optional<std::vector<ScriptItem>> ParseKeyScript(const std::string& utf8, std::string& error);

// A script's text that parses back to the items. Characters are written as
// themselves wherever that parses back (code page 437's as UTF-8), others by
// name or number. before: the text this one continues (a record written as
// its keys come), of which only the end matters.
std::string FormatKeyScript(const std::vector<ScriptItem>& items, std::string_view before = {});

}  // namespace pc
