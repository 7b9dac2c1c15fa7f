#include "pc/keyscript.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

ScriptKey C(uint8_t code) { return {ScriptKey::Char, code}; }
ScriptKey T(uint8_t scan) { return {ScriptKey::TwoCode, scan}; }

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
       {{{T(71)}}, {{T(79)}}, {{T(73)}}, {{T(81)}}, {{T(82)}}, {{T(83)}}, {{{ScriptKey::Break, 0}}}}},
      {"", {}},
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
      {"[pol 3]x", "position 1: expected [poll N]"},
      {"[poll 3]", "position 9: expected a key or {...} after [poll N]"},
      {"<#256>", "position 1: expected <#N> with N from 0 to 255"},
      {"a\xE2\x82\xAC", "position 2: expected a character of code page 437"},  // the euro sign
      {"a\xFF", "position 2: expected UTF-8 text"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, error)) << c.script;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.script << " gave: " << error;
  }
}

}  // namespace
}  // namespace pc
