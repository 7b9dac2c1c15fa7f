#include "pc/keyscript.h"

#include <cctype>
#include <string_view>

#include "pc/cp437.h"

namespace pc {

namespace {

struct NamedKey {
  std::string_view name;
  ScriptKey key;
};

constexpr NamedKey kNamed[] = {
    {"esc", {ScriptKey::Char, 27}},     {"ret", {ScriptKey::Char, 13}},
    {"tab", {ScriptKey::Char, 9}},      {"bs", {ScriptKey::Char, 8}},
    {"lt", {ScriptKey::Char, '<'}},     {"break", {ScriptKey::Break, 0}},
    {"f1", {ScriptKey::TwoCode, 59}},   {"f2", {ScriptKey::TwoCode, 60}},
    {"f3", {ScriptKey::TwoCode, 61}},   {"f4", {ScriptKey::TwoCode, 62}},
    {"f5", {ScriptKey::TwoCode, 63}},   {"f6", {ScriptKey::TwoCode, 64}},
    {"f7", {ScriptKey::TwoCode, 65}},   {"f8", {ScriptKey::TwoCode, 66}},
    {"f9", {ScriptKey::TwoCode, 67}},   {"f10", {ScriptKey::TwoCode, 68}},
    {"f11", {ScriptKey::TwoCode, 133}}, {"f12", {ScriptKey::TwoCode, 134}},
    {"up", {ScriptKey::TwoCode, 72}},   {"down", {ScriptKey::TwoCode, 80}},
    {"left", {ScriptKey::TwoCode, 75}}, {"right", {ScriptKey::TwoCode, 77}},
    {"home", {ScriptKey::TwoCode, 71}}, {"end", {ScriptKey::TwoCode, 79}},
    {"pgup", {ScriptKey::TwoCode, 73}}, {"pgdn", {ScriptKey::TwoCode, 81}},
    {"ins", {ScriptKey::TwoCode, 82}},  {"del", {ScriptKey::TwoCode, 83}},
};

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
      if (text_[pos_] == '[') {
        if (!ParsePoll(item.poll)) return Fail(error);
        SkipLineEnds();
        if (pos_ >= text_.size()) return Expected("a key or {...} after [poll N]", error);
      }
      if (text_[pos_] == '{') {
        ++pos_;
        for (;;) {
          SkipLineEnds();
          if (pos_ >= text_.size()) return Expected("'}' to close the group", error);
          if (text_[pos_] == '}') break;
          if (text_[pos_] == '{' || text_[pos_] == '[') return Expected("a key inside {...}", error);
          ScriptKey k;
          if (!ParseKey(k)) return Fail(error);
          item.keys.push_back(k);
        }
        if (item.keys.empty()) return Expected("a key inside {...}", error);
        ++pos_;
      } else {
        ScriptKey k;
        if (!ParseKey(k)) return Fail(error);
        item.keys.push_back(k);
      }
      items.push_back(std::move(item));
    }
    return items;
  }

 private:
  void Decode(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      char32_t cp;
      size_t n;
      if (c < 0x80) { cp = c; n = 1; }
      else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
      else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
      else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
      else { BadUtf8(); return; }
      if (i + n > s.size()) { BadUtf8(); return; }
      for (size_t j = 1; j < n; ++j) {
        unsigned char d = static_cast<unsigned char>(s[i + j]);
        if ((d & 0xC0) != 0x80) { BadUtf8(); return; }
        cp = (cp << 6) | (d & 0x3F);
      }
      text_.push_back(cp);
      i += n;
    }
  }
  void BadUtf8() {
    decodeError_ = "position " + std::to_string(text_.size() + 1) + ": expected UTF-8 text";
  }

  void SkipLineEnds() {
    while (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n')) ++pos_;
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
    while (pos_ < text_.size() && text_[pos_] != close) {
      char32_t c = text_[pos_];
      if (c >= 0x80 || c == '\r' || c == '\n' || c == '<' || c == '[' || c == '{')
        return SetFail(pos_, close == '>' ? "a key name and '>'" : "'poll N]'");
      out.push_back(static_cast<char>(std::tolower(static_cast<int>(c))));
      ++pos_;
    }
    if (pos_ >= text_.size())
      return SetFail(start, close == '>' ? "a key name and '>'" : "'poll N]'");
    ++pos_;
    return true;
  }

  static bool Number(std::string_view s, uint64_t max, uint64_t& value) {
    if (s.empty() || s.size() > 12) return false;
    value = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value <= max;
  }

  bool ParsePoll(uint64_t& poll) {
    size_t at = pos_;
    ++pos_;
    std::string body;
    if (!ReadUntil(']', body, at)) return false;
    if (body.rfind("poll ", 0) != 0) return SetFail(at, "[poll N]");
    std::string_view n = std::string_view(body).substr(5);
    while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
    if (!Number(n, 999999999999, poll) || poll == 0) return SetFail(at, "[poll N] with N from 1 on");
    return true;
  }

  bool ParseKey(ScriptKey& key) {
    char32_t c = text_[pos_];
    if (c == '<') {
      size_t at = pos_;
      ++pos_;
      std::string name;
      if (!ReadUntil('>', name, at)) return false;
      if (name.size() == 2 && name[0] == '^' && name[1] >= 'a' && name[1] <= 'z') {
        key = {ScriptKey::Char, static_cast<uint8_t>(name[1] - 'a' + 1)};
        return true;
      }
      if (!name.empty() && name[0] == '#') {
        uint64_t v;
        if (!Number(std::string_view(name).substr(1), 255, v)) return SetFail(at, "<#N> with N from 0 to 255");
        key = {ScriptKey::Char, static_cast<uint8_t>(v)};
        return true;
      }
      for (const auto& nk : kNamed) {
        if (nk.name == name) {
          key = nk.key;
          return true;
        }
      }
      return SetFail(at, "a key name (esc, ret, tab, bs, lt, #N, ^a..^z, f1..f12, up, down, left, right, "
                         "home, end, pgup, pgdn, ins, del, break)");
    }
    auto byte = Cp437FromUnicode(c);
    if (!byte) return SetFail(pos_, "a character of code page 437");
    key = {ScriptKey::Char, *byte};
    ++pos_;
    return true;
  }

  std::u32string text_;
  std::string decodeError_;
  size_t pos_ = 0;
  size_t failPos_ = 0;
  std::string failWhat_;
};

}  // namespace

std::optional<std::vector<ScriptItem>> ParseKeyScript(const std::string& utf8, std::string& error) {
  return Parser(utf8).Parse(error);
}

}  // namespace pc
