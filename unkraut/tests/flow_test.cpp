// Whole runs of the weed program on the headless stand-in PC, driven by key
// scripts: the title screen, the key protocol of steps and period ends, and
// what the screen shows when a period ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/graph.h"
#include "pc/png_file.h"
#include "pc/program_end.h"
#include "pc/testing.h"
#include "pc/video.h"
#include "shared/graphics_startup.h"
#include "unkraut/unkraut.h"

namespace {

using pc::testing::PngSize;
using pc::testing::RunOnPc;
using pc::testing::TempDir;

// A run of the program: its exit code and trace, and the screen and period
// when the program ended (any end), seen before the exit chain runs.
struct Watched {
  int code = -1;
  pc::Screen screen;
  int year = -1;  // -1: the program's own work never started
  pc::testing::ParsedTrace trace;
};

Watched RunWatched(pc::testing::Settings settings) {
  Watched w;
  settings.name = "unkraut";
  settings.needsFpu = true;
  pc::testing::RunResult r = RunOnPc(
      [&w] {
        try {
          ProgramMain();
        } catch (const pc::ProgramEnd&) {
          w.screen = pc::TheVideo().screen();
          w.year = Year;
          throw;
        }
      },
      settings);
  w.code = r.code;
  w.trace = std::move(r.trace);
  return w;
}

std::string Repeat(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

// Step keys up to the end of period k (periods of 1, 5, 19, 65, 211 steps),
// each period but the last closed by Return.
std::string ThroughPeriod(int k) {
  const int steps[] = {1, 5, 19, 65, 211};
  std::string s = "x";
  for (int y = 0; y <= k; ++y) s += Repeat("s", steps[y]) + (y < k ? "<ret>" : "");
  return s;
}

Watched RunKeys(const std::string& keys, pc::GraphicsHw hw = pc::GraphicsHw::Vga640x480,
                const std::string& shots = {}) {
  return RunWatched({.keys = keys, .graphics = hw, .shotsDir = shots});
}

uint8_t Pixel(const pc::Screen& s, int x, int y) {
  return s.pixels[static_cast<size_t>(y) * s.width + x];
}

TEST(WeedTitle, TextsFieldsAndAttributes) {
  const Watched w = RunKeys("<esc>");
  ASSERT_EQ(w.code, 0);
  const pc::Screen& s = w.screen;
  ASSERT_TRUE(s.IsText());  // ESC on the title: graphics was never opened
  struct Line {
    int row, col;
    std::string text;
  };
  const Line lines[] = {
      {5, 23, "Das Wachstum rekursiven Unkrauts "},
      {8, 29, "<ESC> ---> Programmabbruch "},
      {10, 29, "Achtung : starke Zeitlupe "},
      {12, 18, "Jeden Wachstumsschritt mit \"Taste\" belohnen, "},
      {14, 22, "das Ende einer Periode zus" "\x84" "tzlich mit <return> "},
      {16, 48, "jetzt bitte  \"Taste\" "},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.row);
    const std::string row = pc::testing::TextRow(s, l.row - 1);
    EXPECT_EQ(row.substr(static_cast<size_t>(l.col - 1), l.text.size()), l.text);
    // Everything else in the row is blank.
    std::string rest = row.substr(0, static_cast<size_t>(l.col - 1)) + row.substr(l.col - 1 + l.text.size());
    EXPECT_EQ(rest, std::string(80 - l.text.size(), ' '));
  }
  for (int row : {6, 7, 9, 11, 13, 15, 17, 24})
    EXPECT_EQ(pc::testing::TextRow(s, row - 1), std::string(80, ' ')) << row;
  // Yellow on blue around the window, blue on cyan inside it (columns 10..70, rows 7..24).
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const bool inside = col >= 10 && col <= 70 && row >= 7 && row <= 24;
      ASSERT_EQ(pc::testing::AttrAt(s, col - 1, row - 1), inside ? 49 : 30)
          << "column " << col << " row " << row;
    }
  // The cursor stays behind the last text.
  EXPECT_EQ(s.cursorX, 68);
  EXPECT_EQ(s.cursorY, 15);
}

// A key on the title clears the instruction window; a failed graphics
// start-up then writes its message at the window's top-left corner.
TEST(WeedTitle, KeyClearsTheWindowBeforeTheStartUp) {
  const Watched w = RunKeys("x", pc::GraphicsHw::None);
  ASSERT_EQ(w.code, 2);
  const pc::Screen& s = w.screen;
  ASSERT_TRUE(s.IsText());
  EXPECT_NE(pc::testing::TextRow(s, 4).find("Das Wachstum rekursiven Unkrauts "), std::string::npos);
  const std::string message = "Grafik-Initialisierungsfehler: ";
  EXPECT_EQ(pc::testing::TextRow(s, 6).substr(9, message.size()), message);
  // The message may run on into the next row; below it the window is blank.
  EXPECT_EQ(pc::testing::TextRow(s, 7).find("Programmabbruch"), std::string::npos);
  for (int row = 9; row <= 24; ++row) {
    const std::string inWindow = pc::testing::TextRow(s, row - 1).substr(9, 61);
    EXPECT_EQ(inWindow, std::string(61, ' ')) << row;
  }
  EXPECT_EQ(pc::testing::AttrAt(s, 9, 6), 49);
  EXPECT_EQ(pc::testing::AttrAt(s, 69, 23), 49);
}

TEST(WeedFlow, NoCoprocessorStopsBeforeTheTitle) {
  TempDir dir;
  const Watched w = RunWatched({.keys = "x", .fpu = false, .shotsDir = dir / "shots"});
  EXPECT_EQ(w.code, 255);
  EXPECT_EQ(w.year, -1);  // the program's own work never started
  const std::string end = pc::testing::ReadFile(dir / "shots/end.txt");
  EXPECT_NE(end.find("Numeric co-processor required"), std::string::npos);
  EXPECT_EQ(end.find("Unkraut"), std::string::npos);
}

// The whole run: one title key, 301 step keys, five Returns; each of these
// is one wait with nothing pending (a shot), and the end is in text mode.
TEST(WeedFlow, WholeRunEndsInTextMode) {
  TempDir dir;
  const std::string shots = dir / "shots";
  const Watched w = RunWatched({.keys = ThroughPeriod(4) + "<ret>", .shotsDir = shots});
  ASSERT_EQ(w.code, 0);
  EXPECT_EQ(w.year, 5);
  EXPECT_TRUE(pc::testing::Exists(shots + "/0307.png"));
  EXPECT_FALSE(pc::testing::Exists(shots + "/0308.png"));
  EXPECT_EQ(PngSize(shots + "/0307.png"), std::make_pair(640, 480));  // period 4's end
  EXPECT_EQ(PngSize(shots + "/end.png"), std::make_pair(720, 400));
  // Each period closes with its line; the message about the size follows the
  // fifth one only.
  const pc::testing::ParsedTrace& trace = w.trace;
  std::vector<size_t> periodEnds;
  for (size_t at = 0; (at = trace.First("graph OutText(\"Wachstumsende in diesem Jahr\")", at)) != trace.npos; ++at)
    periodEnds.push_back(at);
  ASSERT_EQ(periodEnds.size(), 5u);
  const size_t tooBig = trace.First("graph OutTextXY(370,270,");
  ASSERT_NE(tooBig, trace.npos);
  EXPECT_GT(tooBig, periodEnds[4]);
  EXPECT_EQ(trace.First("graph OutTextXY(370,270,", tooBig + 1), trace.npos);
  EXPECT_NE(trace.First("graph OutTextXY(370,285,", tooBig), trace.npos);
  EXPECT_NE(trace.First("graph OutTextXY(370,300,", tooBig), trace.npos);
}

// Where each key script stops the run (3: the script is used up at a wait).
TEST(WeedFlow, KeyProtocol) {
  struct Case {
    const char* what;
    std::string keys;
    int code;
    int year;
    bool graphics;  // still on when the program ended (before the exit chain)
  };
  const Case cases[] = {
      {"ESC at the first step", "x<esc>", 0, 0, true},
      {"ESC in the middle of period 2", ThroughPeriod(1) + "<ret>sssss<esc>", 0, 2, true},
      {"period end waits for Return", "xs", 3, 0, true},
      {"ESC and other keys at a period end are ignored", "xs<esc>a<f1> ", 3, 0, true},
      {"Return ends the period", "xs<esc>a<ret>", 3, 1, true},
      {"keys typed ahead at a step are dropped", "x{s<ret>}", 3, 0, true},
      {"an ESC typed ahead is not honoured", "x{s<esc>}", 3, 0, true},
      {"an extended key is one step", "x<f1><ret><f1><f1>", 3, 1, true},
      {"keys typed ahead on the title are dropped", "{x<esc>}", 3, 0, true},
      {"no graphics hardware", "x", 2, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto hw = c.graphics ? pc::GraphicsHw::Vga640x480 : pc::GraphicsHw::None;
    TempDir shots;
    const Watched w = RunKeys(c.keys, hw, shots.path());
    EXPECT_EQ(w.code, c.code);
    EXPECT_EQ(w.year, c.year);
    EXPECT_EQ(w.screen.IsGraphics(), c.graphics);
    // Every end of the program's own is in text mode; a run stopped for want
    // of keys leaves the screen as it stood.
    const auto endSize = c.code == 3 ? std::make_pair(640, 480) : std::make_pair(720, 400);
    EXPECT_EQ(PngSize(shots / "end.png"), endSize);
  }
}

// An extended key's second code is dropped with the keys typed ahead: after
// "<f1>" twice in period 1 the wait of its third step is reached (stem to
// (0,30) drawn), and the right branch's knot at (11.7, 39.3) is not there.
TEST(WeedFlow, ExtendedKeyGrowsOneStep) {
  const Watched w = RunKeys("x<f1><ret><f1><f1>");
  ASSERT_EQ(w.code, 3);
  const pc::Screen& s = w.screen;
  EXPECT_EQ(Pixel(s, 320, 449), 13);  // knot at (0,30)
  EXPECT_EQ(Pixel(s, 332, 440), 0);   // no right branch yet
}

// A knot on the open screen: an outer ellipse one pixel wider than high, the
// inner one a pixel smaller on top, and the drawing colour left as it was.
TEST(WeedWorld, KnotIsTwoEllipsesAndKeepsTheColour) {
  int colourAfterKnot = -1;
  pc::Screen s;
  ASSERT_EQ(RunOnPc(
                [&] {
                  OpenGraphics(-250, 0, 250, 480, &SetWorldWindow);
                  graph::SetColor(10);
                  DrawKnot(Knot{0, 15, 4, 13, 14});
                  colourAfterKnot = graph::GetColor();
                  s = pc::TheVideo().screen();
                },
                {.name = "unkraut", .needsFpu = true})
                .code,
            0);
  EXPECT_EQ(colourAfterKnot, 10);
  const int cx = 320, cy = 464;  // world (0, 15)
  struct Spot {
    int dx, dy, colour;
  };
  const Spot spots[] = {{0, 0, 13},  {3, 0, 13},  {-3, 0, 13}, {0, 2, 13},  {0, -2, 13},
                        {4, 0, 14},  {-4, 0, 14}, {0, 3, 14},  {0, -3, 14}, {5, 0, 0},
                        {-5, 0, 0},  {0, 4, 0},   {0, -4, 0}};
  for (const auto& p : spots)
    EXPECT_EQ(Pixel(s, cx + p.dx, cy + p.dy), p.colour) << p.dx << "," << p.dy;
}

// Period ends at each graphics mode: the closing text at (0,0), the weed's
// knots and blossoms where the world window puts them.
TEST(WeedFlow, PeriodEndScreens) {
  // Period 0 at 640x480: step from (0,0) to (0,15), blossom at (0,22).
  const Watched w = RunKeys("xs");
  ASSERT_EQ(w.code, 3);
  const pc::Screen& s = w.screen;
  EXPECT_EQ(Pixel(s, 320, 464), 13);  // small knot's inner colour at (0,15)
  EXPECT_EQ(Pixel(s, 320, 457), 14);  // blossom's inner colour at (0,22)
  EXPECT_EQ(Pixel(s, 320, 451), 12);  // blossom's outer rim, 6 rows up
  EXPECT_EQ(Pixel(s, 320, 474), 10);  // the stem between root and knot
  EXPECT_EQ(Pixel(s, 321, 474), 10);  // the copy one pixel right...
  EXPECT_EQ(Pixel(s, 319, 474), 10);  // ...and one left: sector 3
  int text = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 28 * 8; ++x) text += Pixel(s, x, y) == 10;
  EXPECT_GT(text, 100);
  int below = 0;
  for (int y = 8; y < 16; ++y)
    for (int x = 0; x < 28 * 8; ++x) below += Pixel(s, x, y) != 0;
  EXPECT_EQ(below, 0);
  // The message about the size belongs to the fifth period only.
  int tooBig = 0;
  for (int y = 270; y < 308; ++y)
    for (int x = 370; x < 640; ++x) tooBig += Pixel(s, x, y) != 0;
  EXPECT_EQ(tooBig, 0);
}

// The extent of every lit pixel.
pc::testing::Picture::Box LitBox(const pc::Screen& s) {
  return pc::testing::Picture(s).Extent([](int c) { return c != 0; });
}

TEST(WeedFlow, FifthPeriodFitsTheScreen) {
  // The weed's extent follows from the growth: its blossoms are centred from
  // world x = -181.73 to x = 203.07 and reach 7 pixels to either side (at
  // 640 x 480 columns 138 - 7 and 522 + 7); the top blossom is centred at
  // (0, 472) and reaches 6 rows above that. Without its branch angle the
  // weed would be one stick 15 columns wide.
  struct Mode {
    pc::GraphicsHw hw;
    int topBlossomRow;  // centre of the top blossom, (0, 472)
    int rootRow;
    int left, right, top;  // the lit box of the whole weed
  };
  const Mode modes[] = {{pc::GraphicsHw::Vga640x480, 8, 479, 131, 529, 2},
                        {pc::GraphicsHw::Ega640x350, 6, 349, 142, 517, 0},
                        {pc::GraphicsHw::Cga640x200, 3, 199, 145, 514, 0}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.rootRow);
    const Watched w = RunKeys(ThroughPeriod(4), m.hw);
    ASSERT_EQ(w.code, 3);
    const pc::Screen& s = w.screen;
    EXPECT_EQ(w.year, 4);
    EXPECT_EQ(Pixel(s, 320, m.topBlossomRow), 14);
    if (m.topBlossomRow >= 6) {
      EXPECT_EQ(Pixel(s, 320, m.topBlossomRow - 6), 12);  // top rim on the screen
    }
    EXPECT_EQ(Pixel(s, 320, m.rootRow), 10);            // the stem starts at the root
    // The closing message from x = 370.
    int lit = 0;
    for (int y = 270; y < 278 && y < s.height; ++y)
      for (int x = 370; x < 370 + 35 * 8; ++x) lit += Pixel(s, x, y) == 10;
    if (m.rootRow > 270) {
      EXPECT_GT(lit, 100);
    }
    // The whole weed, seen at its last step's wait (before the texts): inside
    // the screen with room on both sides, the root on the bottom row.
    std::string keys = ThroughPeriod(4);
    keys.pop_back();
    const Watched last = RunKeys(keys, m.hw);
    ASSERT_EQ(last.code, 3);
    const auto b = LitBox(last.screen);
    EXPECT_EQ(b.left, m.left);
    EXPECT_EQ(b.right, m.right);
    EXPECT_EQ(b.top, m.top);
    EXPECT_EQ(b.bottom, m.rootRow);
  }
}

// The built program, as a script would run it: the whole run leaves the
// picture of each period's end, in the graphics mode; without a
// co-processor it stops at once.
TEST(WeedProgram, HeadlessRunsOfTheBuiltProgram) {
  TempDir dir;
  const std::string shots = dir / "shots";
  auto run = pc::testing::RunProgram(QUARVEL_BIN_DIR, "unkraut", dir.path(),
                                     {{"PC_DISPLAY", "headless"},
                                      {"PC_KEYS", ThroughPeriod(4) + "<ret>"},
                                      {"PC_SHOTS", shots}});
  EXPECT_EQ(run.code, 0) << run.err;
  // 1 title key, then per period its steps and a Return.
  for (const char* periodEnd : {"0003", "0009", "0029", "0095", "0307"})
    EXPECT_EQ(PngSize(shots + "/" + periodEnd + ".png"), std::make_pair(640, 480)) << periodEnd;
  EXPECT_EQ(PngSize(shots + "/end.png"), std::make_pair(720, 400));

  run = pc::testing::RunProgram(QUARVEL_BIN_DIR, "unkraut", dir.path(),
                                {{"PC_DISPLAY", "headless"}, {"PC_FPU", "no"}, {"PC_KEYS", "x"}});
  EXPECT_EQ(run.code, 255);
  EXPECT_NE(run.out.find("Numeric co-processor required"), std::string::npos);
}

}  // namespace
