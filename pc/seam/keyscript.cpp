#include "pc/keyscript.h"

#include <limits>
#include <stdexcept>
#include <string_view>

#include "pc/cp437.h"

namespace pc {

namespace {

constexpr uint64_t kMaxPoll = std::numeric_limits<uint64_t>::max();

class Parser {
 public:
  explicit Parser(const std::string& utf8) { Decode(utf8); }

  std::optional<std::vector<ScriptItem>> Parse(std::string& error) {
    if (!decodeError_.empty()) {
      error = decodeError_;
      return std::nullopt;
    }
    std::vector<ScriptItem> items;
    while (SkipLineEnds(), pos_ < text_.size()) {
      ScriptItem item;
      if (AtPoll()) {
        if (!ParsePoll(item.poll)) return Fail(error);
        SkipLineEnds();
        if (pos_ >= text_.size() || AtPoll()) return Expected("a key or {...} after [poll N]", error);
      }
      if (text_[pos_] == '{') {
        ++pos_;
        for (;;) {
          SkipLineEnds();
          if (pos_ >= text_.size()) return Expected("'}' to close the group", error);
          if (text_[pos_] == '}') break;
          if (text_[pos_] == '{' || AtPoll()) return Expected("a key inside {...}", error);
          Key k;
          if (!ParseKey(k)) return Fail(error);
          item.keys.push_back(k);
        }
        if (item.keys.empty()) return Expected("a key inside {...}", error);
        ++pos_;
      } else {
        Key k;
        if (!ParseKey(k)) return Fail(error);
        item.keys.push_back(k);
      }
      items.push_back(std::move(item));
    }
    return items;
  }

 private:
  void Decode(const std::string& s) {
    const std::string_view text(s.data(), std::min(s.size(), kMaxKeyScriptBytes));
    text_.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
      const char32_t c = DecodeUtf8(text, i);
      if (c == kBadUtf8) {
        decodeError_ = "position " + std::to_string(text_.size() + 1) + ": expected UTF-8 text";
        return;
      }
      text_.push_back(c);
    }
    if (s.size() > kMaxKeyScriptBytes)
      decodeError_ = "position " + std::to_string(text_.size() + 1) +
                     ": expected the end of the script (a script is at most 16 MiB)";
  }

  void SkipLineEnds() {
    while (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n')) ++pos_;
  }

  // A '[' that begins "[poll " (in any case); any other '[' is a key.
  bool AtPoll() const {
    static constexpr std::u32string_view kPoll = U"[poll ";
    if (text_.size() - pos_ < kPoll.size()) return false;
    for (size_t i = 0; i < kPoll.size(); ++i) {
      char32_t c = text_[pos_ + i];
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      if (c != kPoll[i]) return false;
    }
    return true;
  }

  std::nullopt_t Expected(const std::string& what, std::string& error) {
    error = "position " + std::to_string(pos_ + 1) + ": expected " + what;
    return std::nullopt;
  }
  std::nullopt_t Fail(std::string& error) {
    error = "position " + std::to_string(failPos_ + 1) + ": expected " + failWhat_;
    return std::nullopt;
  }
  bool SetFail(size_t at, std::string what) {
    failPos_ = at;
    failWhat_ = std::move(what);
    return false;
  }

  // Reads up to the closing delimiter as lower-case ASCII.
  bool ReadUntil(char32_t close, std::string& out, size_t start) {
    const char* what = close == '>' ? "a key name and '>'" : "'poll N]'";
    while (pos_ < text_.size() && text_[pos_] != close) {
      char32_t c = text_[pos_];
      if (c >= 0x80 || c == '\r' || c == '\n' || c == '<' || c == '[' || c == '{') return SetFail(pos_, what);
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      out.push_back(static_cast<char>(c));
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
    char32_t c = text_[pos_];
    if (c == '<') {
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
      return SetFail(at, "a key name (esc, ret, tab, bs, lt, #N, ^a..^z, f1..f12, up, down, left, right, "
                         "home, end, pgup, pgdn, ins, del, break, pause)");
    }
    auto byte = Cp437FromUnicode(c);
    if (!byte) return SetFail(pos_, "a character of code page 437");
    key = {Key::Char, *byte};
    ++pos_;
    return true;
  }

  std::u32string text_;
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

void FormatKey(const Key& k, std::string& out) {
  if (k.kind == Key::Char) {
    const uint8_t c = k.code;
    // Printable ASCII as itself, but for the characters with a meaning in
    // scripts; the rest by name, Ctrl with a letter, or number.
    if (c >= 0x20 && c < 0x7F && c != '<' && c != '[' && c != '{' && c != '}') {
      out += static_cast<char>(c);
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

std::optional<std::vector<ScriptItem>> ParseKeyScript(const std::string& utf8, std::string& error) {
  return Parser(utf8).Parse(error);
}

std::string FormatKeyScript(const std::vector<ScriptItem>& items) {
  std::string out;
  for (const auto& item : items) {
    if (item.poll) out += "[poll " + std::to_string(item.poll) + "]";
    const bool group = item.keys.size() != 1;
    if (group) out += '{';
    for (const auto& k : item.keys) FormatKey(k, out);
    if (group) out += '}';
  }
  return out;
}

KeyScript::KeyScript(const std::string& text) {
  std::string error;
  auto parsed = ParseKeyScript(text, error);
  if (!parsed) throw std::invalid_argument("key script \"" + text + "\": " + error);
  items = std::move(*parsed);
}

}  // namespace pc
