#include <gtest/gtest.h>

#include "pc/crt.h"
#include "pc/testing.h"

using namespace pc::testing;

namespace {

TEST(Console, FieldsLineFeedAndCarriageReturn) {
  const pc::Screen s = RunOnPc([] {
    crt::Write("abc", 6);
    crt::Write("de", 1);  // a field narrower than the text: no blanks
    crt::Write("\nX");    // line feed keeps the column
    crt::Write("\rY");
    crt::WriteLn();
    crt::WriteInt(-42, 5);
  }).screen;
  EXPECT_EQ(TextRow(s, 0).substr(0, 9), "   abcde ");
  EXPECT_EQ(TextRow(s, 1).substr(0, 9), "Y       X");
  EXPECT_EQ(TextRow(s, 2).substr(0, 6), "  -42 ");
  EXPECT_EQ(s.cursorX, 5);
  EXPECT_EQ(s.cursorY, 2);
  EXPECT_EQ(AttrAt(s, 0, 0), 7) << "the machine starts in light grey on black";
}

TEST(Console, WindowClearsWrapsAndScrollsInsideItself) {
  const pc::Screen s = RunOnPc([] {
    crt::TextAttr = 30;
    crt::ClrScr();
    crt::Window(10, 7, 14, 9);  // 5 columns, 3 rows
    crt::TextAttr = 49;
    crt::ClrScr();
    crt::GotoXY(1, 2);
    crt::Write("abcdefgh");  // wraps at the window's right edge
    crt::WriteLn();
    crt::Write("ijk");       // the third row is the last: this line feed scrolls
    crt::Write("\nl");
    crt::GotoXY(9, 1);       // outside the window: ignored
  }).screen;
  EXPECT_EQ(TextRow(s, 6).substr(9, 5), "fgh  ") << "scrolled up twice";
  EXPECT_EQ(TextRow(s, 7).substr(9, 5), "ijk  ");
  EXPECT_EQ(TextRow(s, 8).substr(9, 5), "   l ");
  EXPECT_EQ(AttrAt(s, 9, 6), 49);
  EXPECT_EQ(AttrAt(s, 14, 6), 30) << "outside the window";
  EXPECT_EQ(TextRow(s, 9), std::string(80, ' '));
  EXPECT_EQ(s.cursorX, 13);
  EXPECT_EQ(s.cursorY, 8);
}

TEST(Console, ScreenScrollsAtTheBottomAndBellDoesNotPrint) {
  const pc::Screen s = RunOnPc([] {
    for (int i = 0; i < 26; ++i) {
      crt::WriteInt(i);
      crt::WriteLn();
    }
    crt::Write("\x07" "\x10\xCD");
  }).screen;
  EXPECT_EQ(TextRow(s, 0).substr(0, 2), "2 ");
  EXPECT_EQ(TextRow(s, 23).substr(0, 3), "25 ");
  EXPECT_EQ(TextRow(s, 24).substr(0, 3), "\x10\xCD ");
}

TEST(Console, TwoCodeKeysAndPolls) {
  std::vector<int> got;
  RunResult r = RunOnPc(
      [&got] {
        got.push_back(crt::KeyPressed());  // poll 1: nothing yet
        got.push_back(crt::KeyPressed());  // poll 2: the script types <up> just before it
        got.push_back(crt::ReadKey());
        got.push_back(crt::KeyPressed());  // the scan code is still pending
        got.push_back(crt::ReadKey());
        got.push_back(crt::ReadKey());     // a wait: the next key of the script
        got.push_back(crt::KeyPressed());  // the rest of the group is pending
        got.push_back(crt::ReadKey());
        got.push_back(crt::ReadKey());
        got.push_back(crt::ReadKey());     // used up: the run ends with 3
      },
      {.keys = "[poll 2]<up>{ab}"});
  EXPECT_EQ(got, (std::vector<int>{0, 1, 0, 1, 72, 'a', 1, 'b'}));
  EXPECT_EQ(r.code, pc::kExitKeysUsedUp);
}

TEST(Console, TypeAheadBufferHoldsFifteenKeystrokes) {
  std::string got;
  RunOnPc(
      [&got] {
        crt::ReadKey();
        while (crt::KeyPressed()) got += static_cast<char>(crt::ReadKey());
      },
      {.keys = "{x<f1>abcdefghijklmnopq}"});
  // x and <f1> take two of the fifteen places; the keys after n are lost.
  EXPECT_EQ(got, std::string("\0;abcdefghijklm", 15));
}

TEST(Console, CtrlBreakAtAPollEndsWith255) {
  RunResult r = RunOnPc(
      [] {
        crt::Write("x");
        for (;;) crt::KeyPressed();
      },
      {.keys = "[poll 3]<break>"});
  EXPECT_EQ(r.code, pc::kExitAborted);
  EXPECT_EQ(TextRow(r.screen, 0).substr(0, 4), "x^C ");
  EXPECT_EQ(r.screen.cursorY, 1);
}

TEST(Console, ExitChainRunsNewestFirst) {
  // Exit handlers are plain procedures, as the run time calls them.
  static std::string order;
  static rt::ExitHandler saved = nullptr;
  order.clear();
  RunResult r = RunOnPc(
      [] {
        rt::ExitProc = [] { order += "first;"; };
        saved = rt::ExitProc;
        rt::ExitProc = [] {
          order += "second(" + std::to_string(rt::ExitCode) + ");";
          rt::ExitProc = saved;
        };
        rt::Halt(7);
      });
  EXPECT_EQ(r.code, 7);
  EXPECT_EQ(order, "second(7);first;");
}

TEST(Console, NoCoprocessor) {
  bool ran = false;
  RunResult r = RunOnPc([&ran] { ran = true; }, {.fpu = false, .needsFpu = true});
  EXPECT_EQ(r.code, pc::kExitAborted);
  EXPECT_FALSE(ran);
  EXPECT_EQ(TextRow(r.screen, 0).substr(0, 30), "Numeric co-processor required ");
  EXPECT_EQ(r.screen.cursorY, 1);
  EXPECT_EQ(RunOnPc([&ran] { ran = true; }, {.fpu = false}).code, 0) << "programs without floating point run";
  EXPECT_TRUE(ran);
}

}  // namespace
