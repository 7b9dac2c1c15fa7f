// What the window says of itself: its title, the pace its keys step through,
// the size it opens at, and the list of keys Ctrl+F1 shows over the monitor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/window/title.h"

namespace pc {
namespace {

TEST(WindowTitle, PaceStepsThroughTheFourAndStopsAtTheEnds) {
  struct Case {
    Speed from;
    int steps;
    Speed to;
    const char* name;  // of to, as PC_SPEED takes it
  } cases[] = {
      {Speed::I386, +1, Speed::I486, "486"},      {Speed::I486, +1, Speed::Pentium, "pentium"},
      {Speed::Pentium, +1, Speed::Max, "max"},    {Speed::Max, +1, Speed::Max, "max"},
      {Speed::Max, -1, Speed::Pentium, "pentium"}, {Speed::Pentium, -1, Speed::I486, "486"},
      {Speed::I486, -1, Speed::I386, "386"},      {Speed::I386, -1, Speed::I386, "386"},
      {Speed::I386, +3, Speed::Max, "max"},       {Speed::Max, -5, Speed::I386, "386"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepPace(c.from, c.steps), c.to) << PaceName(c.from) << " by " << c.steps;
    EXPECT_STREQ(PaceName(c.to), c.name);
  }
}

TEST(WindowTitle, NamesTheProgramThePaceAPauseARecordingAndAMessage) {
  struct Case {
    TitleParts parts;
    const char* title;
  } cases[] = {
      {{"fraktal", Speed::Max, false, "", ""}, "fraktal - pace max"},
      {{"fraktal", Speed::I486, true, "", ""}, "fraktal - pace 486 - paused (a key goes on)"},
      {{"palshow", Speed::Pentium, false, "/c/quarvel-palshow-1.webm", "saved quarvel-palshow-2.png"},
       "palshow - pace pentium - recording /c/quarvel-palshow-1.webm - saved quarvel-palshow-2.png"},
      {{"diashow", Speed::I386, true, "v.webm", "sound off (Ctrl+F8 turns it on)"},
       "diashow - pace 386 - paused (a key goes on) - recording v.webm - sound off (Ctrl+F8 turns it on)"},
      {{"palshow", Speed::Max, false, "", "c:\\X: no such file on drive C: (the folder /home/u/C)"},
       "palshow - pace max - c:\\X: no such file on drive C: (the folder /home/u/C)"},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowTitle(c.parts), c.title);
}

// The start screen is text mode: 720 x 400, its 4:3 picture 720 x 540.
// Pixel needs 3 x 4 of it (2160 x 1600 within 4 % of 4:3), so the third
// multiple, 2160 x 1620; crt's scanlines are whole from 2.5 window rows a
// row, 1000 rows, so the second, 1440 x 1080. The desktop keeps 32 x 64 for
// the window's frame.
TEST(WindowTitle, PixelAndCrtOpenAtAWholeMultipleWhereTheyShowOrSayWhyNot) {
  struct Case {
    Scale scale;
    int usableW, usableH;
    int w, h;
    const char* note;
  } cases[] = {
      {Scale::Sharp, 1920, 1080, 1024, 768, ""},
      {Scale::Smooth, 0, 0, 1024, 768, ""},
      // room 768 x 536: 536 / 768 of the default, 714 x 535
      {Scale::Sharp, 800, 600, 714, 535, ""},
      {Scale::Pixel, 2560, 1700, 2160, 1620, ""},
      {Scale::Pixel, 3840, 2160, 2160, 1620, ""},
      {Scale::Pixel, 2191, 1684, 1024, 768,
       "PC_SCALE=pixel: text mode's whole multiples need a window of 2160 x 1620, the desktop has room for "
       "2159 x 1620; opened at 1024 x 768"},
      {Scale::Crt, 1920, 1200, 1440, 1080, ""},
      {Scale::Crt, 3840, 2160, 1440, 1080, ""},  // the smallest that shows, not the largest that fits
      {Scale::Crt, 1472, 1144, 1440, 1080, ""},
      {Scale::Crt, 1920, 1080, 1024, 768,
       "PC_SCALE=crt: text mode's scanlines need a window of 1440 x 1080, the desktop has room for 1888 x 1016; "
       "opened at 1024 x 768"},
      {Scale::Crt, 800, 600, 714, 535,
       "PC_SCALE=crt: text mode's scanlines need a window of 1440 x 1080, the desktop has room for 768 x 536; "
       "opened at 714 x 535"},
      {Scale::Pixel, 0, 0, 1024, 768,
       "PC_SCALE=pixel: text mode's whole multiples need a window of 2160 x 1620, the desktop's size is not "
       "known; opened at 1024 x 768"},
  };
  for (const Case& c : cases) {
    const OpeningSize s = ChooseOpeningSize(c.scale, c.usableW, c.usableH);
    EXPECT_EQ(s.w, c.w) << c.usableW << " x " << c.usableH;
    EXPECT_EQ(s.h, c.h) << c.usableW << " x " << c.usableH;
    EXPECT_EQ(s.note, c.note);
  }
}

TEST(WindowTitle, TheKeysListTakesTheHelpsKeysSection) {
  const std::string help =
      "demo - a program\n"
      "\n"
      "Usage:\n"
      "  demo [FILE]\n"
      "\n"
      "Keys:\n"
      "  Esc            the end\n"
      "  a / A          once / 256 times\n"
      "                 (a second line)\n"
      "\n"
      "Files:\n"
      "  C:\\X           read\n";
  EXPECT_EQ(HelpSection(help, "Keys"),
            (std::vector<std::string>{"Esc            the end", "a / A          once / 256 times",
                                      "               (a second line)"}));
  EXPECT_EQ(HelpSection(help, "Usage"), (std::vector<std::string>{"demo [FILE]"}));
  EXPECT_TRUE(HelpSection(help, "Exit status").empty());

  const std::vector<std::string> list = KeysOverlay("demo", help);
  ASSERT_GE(list.size(), 6u);
  EXPECT_EQ(list[0], "demo's keys:");
  EXPECT_EQ(list[1], "  Esc            the end");
  EXPECT_EQ(list[3], "                 (a second line)");
  EXPECT_EQ(list[4], "");
  EXPECT_EQ(list[5], "The window's own keys (the program sees none of them):");
  // Without a help text, the window's keys alone.
  EXPECT_EQ(KeysOverlay("demo", "")[0], list[5]);
  // Every window key is named.
  std::string all;
  for (const std::string& line : list) all += line + "\n";
  for (const char* key : {"Ctrl+F1", "Ctrl+F5", "Ctrl+Alt+F5", "Ctrl+Shift+F5", "Alt+Enter", "Ctrl+F8",
                          "Ctrl+F11 / F12", "Pause", "Ctrl+Alt+P", "Ctrl+Pause"})
    EXPECT_NE(all.find(key), std::string::npos) << key;
}

// A 40 x 48 picture of white with one line of one full block (code page 437
// byte 219, all 16 rows of its 8 bits set): the largest whole size that fits
// with 8 pixels all round is 2 (16 x 32), centred at (12, 8); the panel
// reaches half a cell further (4 x 8 pixels at size 2 each way: 8 and 16),
// the rest is the picture at a quarter.
TEST(WindowTitle, TheKeysListIsDrawnOverTheDimmedPicture) {
  constexpr int w = 40, h = 48;
  std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0xFFFFFF);
  DrawOverlay({"\u2588"}, w, h, out.data(), w);
  auto at = [&](int x, int y) { return out[static_cast<size_t>(y) * w + x]; };
  EXPECT_EQ(at(0, 0), 0x3F3F3Fu) << "the picture dimmed to a quarter";
  EXPECT_EQ(at(39, 47), 0x3F3F3Fu);
  EXPECT_EQ(at(3, 24), 0x3F3F3Fu) << "left of the panel";
  EXPECT_EQ(at(4, 24), 0x101018u) << "the panel";
  EXPECT_EQ(at(11, 8), 0x101018u) << "left of the glyph";
  EXPECT_EQ(at(12, 8), 0xFFFFFFu) << "the glyph's top left";
  EXPECT_EQ(at(27, 39), 0xFFFFFFu) << "its bottom right";
  EXPECT_EQ(at(28, 39), 0x101018u);
  EXPECT_EQ(at(20, 40), 0x101018u) << "below the glyph";
  EXPECT_EQ(at(35, 20), 0x101018u);
  EXPECT_EQ(at(36, 20), 0x3F3F3Fu) << "right of the panel";
}

}  // namespace
}  // namespace pc
