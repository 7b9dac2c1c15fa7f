#include "pc/keyscript.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

#include "pc/cp437.h"

namespace pc {

// A key in two bytes: its kind, with kItemStart set on the first key of an
// item, and its code; and the [poll N] of the items that have one, by the
// index of their first key, in order.
struct KeyScript::Data {
  static constexpr uint8_t kItemStart = 0x80;
  std::vector<std::array<uint8_t, 2>> keys;
  std::vector<std::pair<uint64_t, uint64_t>> polls;
  size_t items = 0;
};

namespace {

constexpr uint64_t kMaxPoll = std::numeric_limits<uint64_t>::max();

// What a bad <name> is told: every name of the table, then the numbered forms.
std::string KeyNamesExpected() {
  std::string list;
  std::string_view runFirst, runLast;  // a run of function keys, f1..f12
  const auto add = [&list](std::string_view name) {
    if (!list.empty()) list += ", ";
    list += name;
  };
  const auto endRun = [&] {
    if (runFirst.empty()) return;
    add(std::string(runFirst) + (runLast != runFirst ? ".." + std::string(runLast) : ""));
    runFirst = runLast = {};
  };
  for (const auto& nk : kNamedKeys) {
    if (nk.name.size() > 1 && nk.name[0] == 'f' && nk.name[1] >= '0' && nk.name[1] <= '9') {
      if (runFirst.empty()) runFirst = nk.name;
      runLast = nk.name;
      continue;
    }
    endRun();
    add(nk.name);
  }
  endRun();
  add("#N");
  add("^a..^z");
  return "a key name (" + list + ")";
}

// Parses UTF-8 text as it stands, byte by byte (every byte of the script's
// syntax is ASCII); positions in errors count characters.
class Parser {
 public:
  explicit Parser(std::string_view utf8) : text_(utf8.substr(0, std::min(utf8.size(), kMaxKeyScriptBytes))) {
    Validate(utf8.size());
  }

  std::optional<KeyScript::Data> Parse(std::string& error) {
    if (!decodeError_.empty()) {
      error = decodeError_;
      return std::nullopt;
    }
    KeyScript::Data d;
    // Each key takes at least a byte of text: room enough, and only what is used is ever touched.
    d.keys.reserve(text_.size());
    while (SkipLineEnds(), pos_ < text_.size()) {
      const size_t first = d.keys.size();
      if (AtPoll()) {
        uint64_t poll;
        if (!ParsePoll(poll)) return Fail(error);
        SkipLineEnds();
        if (pos_ >= text_.size() || AtPoll()) return Expected("a key or {...} after [poll N]", error);
        d.polls.emplace_back(first, poll);
      }
      Key k;
      if (text_[pos_] == '{') {
        ++pos_;
        for (;;) {
          SkipLineEnds();
          if (pos_ >= text_.size()) return Expected("'}' to close the group", error);
          if (text_[pos_] == '}') break;
          if (text_[pos_] == '{' || AtPoll()) return Expected("a key inside {...}", error);
          if (!ParseKey(k)) return Fail(error);
          Push(d, k, d.keys.size() == first);
        }
        if (d.keys.size() == first) return Expected("a key inside {...}", error);
        ++pos_;
      } else {
        if (!ParseKey(k)) return Fail(error);
        Push(d, k, true);
      }
      ++d.items;
    }
    if (d.keys.capacity() > d.keys.size() + d.keys.size() / 2 + 4096) d.keys.shrink_to_fit();
    return d;
  }

 private:
  static void Push(KeyScript::Data& d, const Key& k, bool itemStart) {
    d.keys.push_back({static_cast<uint8_t>(k.kind | (itemStart ? KeyScript::Data::kItemStart : 0)), k.code});
  }

  // The whole text is UTF-8 (overlong forms refused), and no longer than a script may be.
  void Validate(size_t size) {
    size_t chars = 0;
    for (size_t i = 0; i < text_.size(); ++chars) {
      if (DecodeUtf8(text_, i) == kBadUtf8) {
        decodeError_ = "position " + std::to_string(chars + 1) + ": expected UTF-8 text";
        return;
      }
    }
    if (size > kMaxKeyScriptBytes)
      decodeError_ = "position " + std::to_string(chars + 1) +
                     ": expected the end of the script (a script is at most 16 MiB)";
  }

  // The character position (from 1) of the character that starts at byte at.
  size_t Position(size_t at) const {
    size_t chars = 0;
    for (size_t i = 0; i < at; ++i) chars += (static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80;
    return chars + 1;
  }

  void SkipLineEnds() {
    while (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n')) ++pos_;
  }

  // A '[' that begins "[poll " (in any case); any other '[' is a key.
  bool AtPoll() const {
    static constexpr std::string_view kPoll = "[poll ";
    if (text_.size() - pos_ < kPoll.size()) return false;
    for (size_t i = 0; i < kPoll.size(); ++i) {
      char c = text_[pos_ + i];
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      if (c != kPoll[i]) return false;
    }
    return true;
  }

  std::nullopt_t Expected(const std::string& what, std::string& error) const {
    error = "position " + std::to_string(Position(pos_)) + ": expected " + what;
    return std::nullopt;
  }
  std::nullopt_t Fail(std::string& error) const {
    error = "position " + std::to_string(Position(failPos_)) + ": expected " + failWhat_;
    return std::nullopt;
  }
  bool SetFail(size_t at, std::string what) {
    failPos_ = at;
    failWhat_ = std::move(what);
    return false;
  }

  // Reads up to the closing delimiter as lower-case ASCII.
  bool ReadUntil(char close, std::string& out, size_t start) {
    const char* what = close == '>' ? "a key name and '>'" : "'poll N]'";
    while (pos_ < text_.size() && text_[pos_] != close) {
      char c = text_[pos_];
      if (static_cast<unsigned char>(c) >= 0x80 || c == '\r' || c == '\n' || c == '<' || c == '[' || c == '{')
        return SetFail(pos_, what);
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      out.push_back(c);
      ++pos_;
    }
    if (pos_ >= text_.size()) return SetFail(start, what);
    ++pos_;
    return true;
  }

  // Decimal digits, leading zeros allowed; false when not a number or above max.
  static bool Number(std::string_view s, uint64_t max, uint64_t& value, bool& tooLarge) {
    tooLarge = false;
    if (s.empty()) return false;
    value = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      const auto d = static_cast<uint64_t>(c - '0');
      if (value > (max - d) / 10) tooLarge = true;
      if (!tooLarge) value = value * 10 + d;
    }
    return !tooLarge;
  }

  bool ParsePoll(uint64_t& poll) {
    size_t at = pos_;
    ++pos_;
    std::string body;
    if (!ReadUntil(']', body, at)) return false;
    std::string_view n = std::string_view(body).substr(5);  // after "poll "
    while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
    bool tooLarge;
    if (!Number(n, kMaxPoll, poll, tooLarge)) {
      return SetFail(at, tooLarge ? "[poll N] with N at most " + std::to_string(kMaxPoll)
                                  : std::string("[poll N] with N a whole number from 1 on"));
    }
    if (poll == 0) return SetFail(at, "[poll N] with N from 1 on");
    return true;
  }

  bool ParseKey(Key& key) {
    if (text_[pos_] == '<') {
      size_t at = pos_;
      ++pos_;
      std::string name;
      if (!ReadUntil('>', name, at)) return false;
      if (name.size() == 2 && name[0] == '^' && name[1] >= 'a' && name[1] <= 'z') {
        key = {Key::Char, static_cast<uint8_t>(name[1] - 'a' + 1)};
        return true;
      }
      if (!name.empty() && name[0] == '#') {
        uint64_t v;
        bool tooLarge;
        if (!Number(std::string_view(name).substr(1), 255, v, tooLarge))
          return SetFail(at, "<#N> with N from 0 to 255");
        key = {Key::Char, static_cast<uint8_t>(v)};
        return true;
      }
      for (const auto& nk : kNamedKeys) {
        if (nk.name == name) {
          key = nk.key;
          return true;
        }
      }
      static const std::string names = KeyNamesExpected();
      return SetFail(at, names);
    }
    const size_t at = pos_;
    auto byte = Cp437FromUnicode(DecodeUtf8(text_, pos_));
    if (!byte) return SetFail(at, "a character of code page 437");
    key = {Key::Char, *byte};
    return true;
  }

  std::string_view text_;
  std::string decodeError_;
  size_t pos_ = 0;
  size_t failPos_ = 0;
  std::string failWhat_;
};

// The key's <name>, when it has one.
bool FormatNamedKey(const Key& k, std::string& out) {
  for (const auto& nk : kNamedKeys) {
    if (nk.key == k) {
      out += '<';
      out += nk.name;
      out += '>';
      return true;
    }
  }
  return false;
}

// True when the text so far, before then out, ends with "[poll" in any case
// (line ends left out, as a reader might leave them): a blank after it would
// make the typed '[' begin a [poll N].
bool EndsWithPollOpening(std::string_view before, std::string_view out) {
  static constexpr std::string_view kOpening = "[poll";
  size_t matched = 0;
  for (std::string_view part : {out, before}) {
    for (size_t i = part.size(); i-- > 0;) {
      char c = part[i];
      if (c == '\r' || c == '\n') continue;
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      if (c != kOpening[kOpening.size() - 1 - matched]) return false;
      if (++matched == kOpening.size()) return true;
    }
  }
  return false;
}

void FormatKey(const Key& k, bool inGroup, std::string_view before, std::string& out) {
  if (k.kind == Key::Char) {
    const uint8_t c = k.code;
    // Characters as themselves, but for those with a meaning in scripts at
    // this place: '<' and '{' always, '}' inside a group, a blank that
    // would make a typed '[' begin "[poll ".
    const bool syntax = c == '<' || c == '{' || (c == '}' && inGroup) || (c == ' ' && EndsWithPollOpening(before, out));
    if (c >= 0x20 && c < 0x7F && !syntax) {
      out += static_cast<char>(c);
      return;
    }
    if (c >= 0x80) {
      out += Utf8(Cp437ToUnicode(c));
      return;
    }
    if (FormatNamedKey(k, out)) return;
    if (c >= 1 && c <= 26) {
      out += "<^";
      out += static_cast<char>('a' + c - 1);
      out += '>';
    } else {
      out += "<#" + std::to_string(c) + ">";
    }
    return;
  }
  if (FormatNamedKey(k, out)) return;
  // Every two-code key of a script has a name; one without could only be
  // written as the 0 it reads as first.
  out += "<#0>";
}

}  // namespace

std::optional<KeyScript> KeyScript::Parse(std::string_view utf8, std::string& error) {
  auto data = Parser(utf8).Parse(error);
  if (!data) return std::nullopt;
  KeyScript script;
  if (!data->keys.empty()) script.data_ = std::make_shared<const Data>(std::move(*data));
  return script;
}

KeyScript::KeyScript(const std::string& text) {
  std::string error;
  auto parsed = Parse(text, error);
  if (!parsed) throw std::invalid_argument("key script \"" + text + "\": " + error);
  data_ = std::move(parsed->data_);
}

size_t KeyScript::keyCount() const { return data_ ? data_->keys.size() : 0; }

std::vector<ScriptItem> KeyScript::Items() const {
  std::vector<ScriptItem> items;
  Reader r(*this);
  while (!r.Done()) {
    ScriptItem item;
    item.poll = r.Poll();
    for (const size_t at = r.Item(); !r.Done() && r.Item() == at;) item.keys.push_back(r.Take());
    items.push_back(std::move(item));
  }
  return items;
}

bool KeyScript::operator==(const KeyScript& other) const {
  if (empty() || other.empty()) return empty() == other.empty();
  return data_ == other.data_ || (data_->keys == other.data_->keys && data_->polls == other.data_->polls);
}

KeyScript::Reader::Reader(const KeyScript& script) : data_(script.data_) { EnterItem(); }

bool KeyScript::Reader::Done() const { return !data_ || key_ >= data_->keys.size(); }

void KeyScript::Reader::EnterItem() {
  itemPoll_ = 0;
  if (data_ && polls_ < data_->polls.size() && data_->polls[polls_].first == key_)
    itemPoll_ = data_->polls[polls_++].second;
}

Key KeyScript::Reader::Take() {
  const auto& stored = data_->keys[key_++];
  const Key k{static_cast<Key::Kind>(stored[0] & ~Data::kItemStart), stored[1]};
  if (key_ == data_->keys.size() || (data_->keys[key_][0] & Data::kItemStart)) {
    ++item_;
    EnterItem();
  }
  return k;
}

std::optional<std::vector<ScriptItem>> ParseKeyScript(const std::string& utf8, std::string& error) {
  auto script = KeyScript::Parse(utf8, error);
  if (!script) return std::nullopt;
  return script->Items();
}

std::string FormatKeyScript(const std::vector<ScriptItem>& items, std::string_view before) {
  std::string out;
  for (const auto& item : items) {
    if (item.poll) out += "[poll " + std::to_string(item.poll) + "]";
    const bool group = item.keys.size() != 1;
    if (group) out += '{';
    for (const auto& k : item.keys) FormatKey(k, group, before, out);
    if (group) out += '}';
  }
  return out;
}

}  // namespace pc
