#include "pc/keyscript.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

Key C(uint8_t code) { return {Key::Char, code}; }
Key T(uint8_t scan) { return {Key::TwoCode, scan}; }

TEST(KeyScript, ParsesKeysGroupsAndPolls) {
  struct Case {
    const char* script;
    std::vector<ScriptItem> items;
  };
  const Case cases[] = {
      {"x<esc>", {{{C('x')}}, {{C(27)}}}},
      {"x{nnn}", {{{C('x')}}, {{C('n'), C('n'), C('n')}}}},
      {"[poll 1000]<esc>", {{{C(27)}, 1000}}},
      {"[poll 7]{ab}c", {{{C('a'), C('b')}, 7}, {{C('c')}}}},
      {"#5<ret>\r\n63<ret>", {{{C('#')}}, {{C('5')}}, {{C(13)}}, {{C('6')}}, {{C('3')}}, {{C(13)}}}},
      {"\xC3\xA4<#123><lt>>", {{{C(132)}}, {{C(123)}}, {{C('<')}}, {{C('>')}}}},
      {"<^a><^Z><tab><bs>", {{{C(1)}}, {{C(26)}}, {{C(9)}}, {{C(8)}}}},
      {"<f1><f10><f11><f12><up><down><left><right>",
       {{{T(59)}}, {{T(68)}}, {{T(133)}}, {{T(134)}}, {{T(72)}}, {{T(80)}}, {{T(75)}}, {{T(77)}}}},
      {"<home><end><pgup><pgdn><ins><del><break>",
       {{{T(71)}}, {{T(79)}}, {{T(73)}}, {{T(81)}}, {{T(82)}}, {{T(83)}}, {{{Key::Break, 0}}}}},
      {"<pause>x{a<PAUSE>b}", {{{{Key::Pause, 0}}}, {{C('x')}}, {{C('a'), {Key::Pause, 0}, C('b')}}}},
      {"", {}},
      // A '[' that does not begin "[poll " types itself, wherever it stands.
      {"[pol 3]", {{{C('[')}}, {{C('p')}}, {{C('o')}}, {{C('l')}}, {{C(' ')}}, {{C('3')}}, {{C(']')}}}},
      {"{a[b}[", {{{C('a'), C('['), C('b')}}, {{C('[')}}}},
      {"[poll 2][", {{{C('[')}, 2}}},
      {"[POLL 0007]x", {{{C('x')}, 7}}},
      {"[poll 1234567890123]x", {{{C('x')}, 1234567890123}}},
      {"[poll 18446744073709551615]x", {{{C('x')}, 18446744073709551615u}}},
      {"<#000065>", {{{C('A')}}}},
  };
  for (const auto& c : cases) {
    std::string error;
    auto items = ParseKeyScript(c.script, error);
    ASSERT_TRUE(items) << c.script << ": " << error;
    EXPECT_EQ(*items, c.items) << c.script;
  }
}

TEST(KeyScript, ReportsPositionAndWhatWasExpected) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"ab<foo>", "position 3: expected a key name"},
      {"<esc", "position 1: expected a key name and '>'"},
      {"x{ab", "position 5: expected '}' to close the group"},
      {"{}", "position 2: expected a key inside {...}"},
      {"{a{b}}", "position 3: expected a key inside {...}"},
      {"[poll 0]x", "position 1: expected [poll N] with N from 1 on"},
      {"[poll x]x", "position 1: expected [poll N] with N a whole number"},
      {"[poll 18446744073709551616]x", "position 1: expected [poll N] with N at most 18446744073709551615"},
      {"[poll 3]", "position 9: expected a key or {...} after [poll N]"},
      {"[poll 5][poll 6]x", "position 9: expected a key or {...} after [poll N]"},
      {"[poll 5]\n[poll 6]x", "position 10: expected a key or {...} after [poll N]"},
      {"{a[poll 1]b}", "position 3: expected a key inside {...}"},
      {"[poll 5", "position 1: expected 'poll N]'"},
      {"<#256>", "position 1: expected <#N> with N from 0 to 255"},
      {"<#99999999999999999999999>", "position 1: expected <#N> with N from 0 to 255"},
      {"a\xE2\x82\xAC", "position 2: expected a character of code page 437"},  // the euro sign
      // Invalid UTF-8, overlong forms included: never taken as the character they spell.
      {"a\xFF", "position 2: expected UTF-8 text"},
      {"\xC0\xBC", "position 1: expected UTF-8 text"},          // '<' in two bytes
      {"ab\xE0\x80\xBC", "position 3: expected UTF-8 text"},   // '<' in three bytes
      {"\xF0\x80\x80\xBC", "position 1: expected UTF-8 text"},  // '<' in four bytes
      {"\xC1\xBF", "position 1: expected UTF-8 text"},
      {"\xED\xA0\x80", "position 1: expected UTF-8 text"},      // a surrogate
      {"\xF4\x90\x80\x80", "position 1: expected UTF-8 text"},  // past U+10FFFF
      {"x\xC3", "position 2: expected UTF-8 text"},              // cut short
      {"x\x80", "position 2: expected UTF-8 text"},              // a stray continuation byte
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, error)) << c.script;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.script << " gave: " << error;
  }
}

// A bad <name> is told every name a script may use, and each of them is one.
TEST(KeyScript, ABadNameListsEveryKeyName) {
  const char* names[] = {"esc", "ret", "tab", "bs", "lt", "#N", "^a..^z", "f1..f12", "up", "down", "left",
                         "right", "home", "end", "pgup", "pgdn", "ins", "del", "break", "pause", "close"};
  std::string error;
  ASSERT_FALSE(ParseKeyScript("<nokey>", error));
  const std::string prefix = "position 1: expected a key name (";
  ASSERT_EQ(error.rfind(prefix, 0), 0u) << error;
  ASSERT_EQ(error.back(), ')') << error;
  std::string listed = ", " + error.substr(prefix.size(), error.size() - prefix.size() - 1) + ",";
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const size_t at = listed.find(", " + std::string(name) + ",");
    ASSERT_NE(at, std::string::npos) << error;
    listed.erase(at, std::string(name).size() + 2);
    std::string script = "<" + std::string(name) + ">";
    if (script == "<#N>") script = "<#7>";
    if (script == "<^a..^z>") script = "<^a><^z>";
    if (script == "<f1..f12>") script = "<f1><f12>";
    EXPECT_TRUE(ParseKeyScript(script, error)) << error;
  }
  EXPECT_EQ(listed, ",") << "names that are none";
}

TEST(KeyScript, AtMost16MiB) {
  std::string script = "{" + std::string(kMaxKeyScriptBytes - 2, 'x') + "}";
  std::string error;
  auto items = ParseKeyScript(script, error);
  ASSERT_TRUE(items) << error;
  EXPECT_EQ(items->at(0).keys.size(), kMaxKeyScriptBytes - 2);
  script += 'x';
  EXPECT_FALSE(ParseKeyScript(script, error));
  EXPECT_EQ(error.rfind("position 16777217: expected the end of the script", 0), 0u) << error;
}

TEST(KeyScript, WrittenOutParsesBackToTheSameKeys) {
  const char* scripts[] = {
      "x<esc>", "[poll 3]{ab}c", "<lt>[<#123>}]<#0><#255><#13><#123><#125><#91>\xC3\xA4",
      "[poll 9]<break>{<f12><del>}<^z>", "<pause>x[poll 4]{<pause>y}", "[pol 1]", "{[}[poll 18446744073709551615]<home>",
      // Typed keys that spell "[poll " or a group's '}'.
      "<#91>poll 5]x", "{<#91>POLL 5]}", "[p{ol}l<#32>1]", "{<#125>}}", "[\n<#91>poll<#32>2]",
  };
  for (const char* script : scripts) {
    std::string error;
    auto items = ParseKeyScript(script, error);
    ASSERT_TRUE(items) << script << ": " << error;
    const std::string written = FormatKeyScript(*items);
    auto again = ParseKeyScript(written, error);
    ASSERT_TRUE(again) << written << ": " << error;
    EXPECT_EQ(*again, *items) << script << " written as " << written;
  }
}

TEST(KeyScript, ScriptWrittenInCodeIsParsedOnceOrRefused) {
  EXPECT_EQ(KeyScript("x{ab}").Items().size(), 2u);
  EXPECT_THROW(KeyScript("<nokey>"), std::invalid_argument);
}

}  // namespace
}  // namespace pc
