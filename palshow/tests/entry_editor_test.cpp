// The number rule and the '#' editor.
#include <gtest/gtest.h>

#include <climits>

#include "palshow/tests/harness.h"
#include "pc/crt.h"
#include "shared/video_bios.h"

using namespace palshow_test;

TEST(ConvertNumber, ValidTexts) {
  struct Case {
    const char* text;
    int32_t value;
  };
  for (Case c : {Case{"0", 0}, Case{"7", 7}, Case{"   7", 7}, Case{"+12", 12}, Case{"-0", 0},
                 Case{"-1", -1}, Case{"  -300", -300}, Case{"0000000000000000042", 42},
                 Case{"2147483647", INT32_MAX}, Case{"-2147483648", INT32_MIN}, Case{"$3F", 63},
                 Case{"$3f", 63}, Case{"$aBc", 0xABC}, Case{" -$10", -16}, Case{"$FFFFFFFF", -1},
                 Case{"-$FFFFFFFF", 1}, Case{"$80000000", INT32_MIN}, Case{"$0000000000FF", 255}}) {
    int32_t v = 12345;
    EXPECT_TRUE(ConvertNumber(c.text, v)) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
  }
}

TEST(ConvertNumber, FailingTexts) {
  for (const char* text : {"", "   ", "+", "-", "$", "-$", "$ 1", "7 ", "1 2", "12a", "--1", "+-1",
                           "2147483648", "-2147483649", "99999999999999999999", "$100000000",
                           "$G", "1$", "0x10", "\x1b" "1", "1\x08", "1.0"}) {
    int32_t v = 12345;
    EXPECT_FALSE(ConvertNumber(text, v)) << '"' << text << '"';
    EXPECT_EQ(v, 12345) << '"' << text << '"';
  }
}

TEST(ReadNumber, LowEightBitsAndRetryAfterFailure) {
  struct Case {
    std::string keys;
    uint8_t value;
  };
  const std::string blanks254(254, ' ');
  for (const Case& c : {Case{"300<ret>", 44}, Case{"256<ret>", 0}, Case{"-1<ret>", 255}, Case{"$3F<ret>", 63},
                        Case{"<ret>9<ret>", 9},         // empty text: bell, same number again
                        Case{"12a<ret>12<ret>", 12},    // what was typed before is gone
                        Case{"1<esc><ret>8<ret>", 8},   // ESC is an ordinary character
                        Case{blanks254 + "7<ret>", 7},  // 255 characters fit
                        Case{blanks254 + " 7<ret>5<ret>", 5}}) {  // the 256th is dropped
    uint8_t got = 0;
    ASSERT_EQ(RunIn([&] { got = ReadNumber(); }, c.keys), 0) << c.keys;
    EXPECT_EQ(got, c.value) << c.keys;
  }
  // A failed text starts over: the script runs out while the same number is awaited.
  EXPECT_EQ(RunIn([] { ReadNumber(); }, "7 <ret>"), 3);
}

class EntryEditor : public ::testing::Test {
 protected:
  // Shows the sample palette, then runs '#' through the command table.
  int Edit(const std::string& keys) {
    return RunIn(
        [&] {
          SetVideoMode(0x38);
          SetEntries(MyPal, SamplePalette());
          SetEntries(OrigPal, SamplePalette());
          UploadMyPal();
          RunCommand('#');
          shown = Registers();
        },
        keys);
  }

  Block shown{};
};

TEST_F(EntryEditor, SetsOneEntryAndOneRegister) {
  ASSERT_EQ(Edit("5<ret>63<ret>0<ret>0<ret>"), 0);
  Block expected = SamplePalette();
  expected[15] = 63, expected[16] = 0, expected[17] = 0;
  EXPECT_EQ(Entries(MyPal), expected);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(Entries(OrigPal), SamplePalette());
}

TEST_F(EntryEditor, ComponentsOf64OrMoreAreAskedAgain) {
  // red: 64 then 10; green: -1 (255) then 300 (44); blue: 256 (0)
  ASSERT_EQ(Edit("7<ret>64<ret>10<ret>-1<ret>300<ret>256<ret>"), 0);
  EXPECT_EQ(MyPal[21], 10);
  EXPECT_EQ(MyPal[22], 44);
  EXPECT_EQ(MyPal[23], 0);
  EXPECT_EQ(shown[21], 10);
  EXPECT_EQ(shown[22], 44);
  EXPECT_EQ(shown[23], 0);
}

TEST_F(EntryEditor, EntryIndexUsesItsLowEightBits) {
  ASSERT_EQ(Edit("256<ret>1<ret>2<ret>3<ret>"), 0);
  EXPECT_EQ(shown[0], 1);
  EXPECT_EQ(shown[1], 2);
  EXPECT_EQ(shown[2], 3);
  ASSERT_EQ(Edit("-1<ret>4<ret>5<ret>6<ret>"), 0);
  EXPECT_EQ(shown[765], 4);
  EXPECT_EQ(shown[766], 5);
  EXPECT_EQ(shown[767], 6);
}

TEST_F(EntryEditor, NothingIsShownBeforeBlueIsAccepted) {
  Block seen{};
  RunIn(
      [&] {
        SetVideoMode(0x38);
        SetEntries(MyPal, SamplePalette());
        UploadMyPal();
        struct Watch {
          Block& out;
          ~Watch() { out = Registers(); }  // runs as the script runs out inside the editor
        } watch{seen};
        AlterOnePal();
      },
      "5<ret>63<ret>0<ret>70<ret>");
  EXPECT_EQ(MyPal[17], 70);  // stored at once, asked again
  EXPECT_EQ(seen, SamplePalette());
}

TEST_F(EntryEditor, AfterRestorePicOnlyTheEditedColourDiffers) {
  int code = RunIn(
      [&] {
        SetVideoMode(0x38);
        SetEntries(OrigPal, SamplePalette());
        SetEntries(MyPal, SamplePalette());
        RunCommand('n');
        RunCommand('P');
        RunCommand('#');
        Block expected = SamplePalette();
        expected[30] = 1, expected[31] = 2, expected[32] = 3;
        EXPECT_EQ(Registers(), expected);
      },
      "10<ret>1<ret>2<ret>3<ret>");
  EXPECT_EQ(code, 0);
}
