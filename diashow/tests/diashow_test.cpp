#include <gtest/gtest.h>

#include <memory>

#include "diashow/diashow.h"
#include "pc/testing.h"
#include "shared/video_bios.h"

using namespace pc::testing;

namespace {

uint8_t SlidePixel(int p, int q) { return static_cast<uint8_t>(p * 7 + q); }

std::string Slide(size_t bytes = kPixelBlockBytes) {
  std::string s(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) s[i] = static_cast<char>(SlidePixel(static_cast<int>(i / 768), static_cast<int>(i % 768)));
  return s;
}

std::string Pal(int seed) {
  std::string s(768, '\0');
  for (int i = 0; i < 768; ++i) s[i] = static_cast<char>((i + seed) % 64);
  return s;
}

bool DacIs(const pc::Screen& s, const std::string& pal) {
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 3; ++c)
      if (s.dac[r][c] != static_cast<uint8_t>(pal[3 * r + c])) return false;
  return true;
}

int Uploads(const ParsedTrace& trace) { return trace.Count("upload 0 256"); }

// The program on drive C: dir, run after run.
struct ShowRun {
  TempDir dir;
  int code = -1;
  pc::Screen screen;
  ParsedTrace trace;
  void Go(const std::string& keys) {
    RunResult r = RunOnPc(DiashowMain, {.keys = keys, .driveC = dir.path(), .name = "diashow"});
    code = r.code;
    screen = std::move(r.screen);
    trace = std::move(r.trace);
  }
};

TEST(Diashow, DrawsTheSlideAndShowsOnePalettePerKey) {
  ShowRun run;
  WriteFile(run.dir / "MANDL00V.scr", Slide());  // names match whatever their case
  WriteFile(run.dir / "mandl00v.PAL", Pal(0) + Pal(5));

  run.Go("x");  // the script ends at the first wait of the palette loop
  EXPECT_EQ(run.code, 3);
  const pc::Screen& s = run.screen;
  ASSERT_EQ(s.mode, pc::kMode38h);
  bool same = true;
  for (int p = 0; p < 1024 && same; ++p)
    for (int q = 0; q < 768 && same; ++q) same = s.pixels[q * 1024 + p] == SlidePixel(p, q);
  EXPECT_TRUE(same) << "the picture is the slide, column by column";
  EXPECT_EQ(s.dac, pc::kDefaultDac) << "no palette before the first key";
  EXPECT_TRUE(run.trace.HasRun({"tone 500", "delay 500", "nosound"}));

  run.Go("xa");
  EXPECT_EQ(run.code, 3);
  EXPECT_TRUE(DacIs(run.screen, Pal(0)));

  run.Go("xab");
  EXPECT_TRUE(DacIs(run.screen, Pal(5)));

  run.Go("xabc");  // the key after the last palette ends the show
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.screen.mode, pc::kModeText);
  EXPECT_EQ(Uploads(run.trace), 2);
}

// A whole show on a 386's clock: 1024 DOS reads of the slide's columns and
// two of palettes (768 bytes each), 786,432 BIOS pixels with 12 bank changes
// a column, and the tone's 500 ms. From docs/speed.md's tables, by hand:
//   1026 x (1546 + 8 x 768) + 786,432 x 167 + 12,288 x 40
//   = 7,889,940 + 131,334,144 + 491,520 = 139,715,604 clocks at 33.333 MHz
//   = 4191.5 ms, and 500 ms more: 4691 to 4692 ms in whole milliseconds.
TEST(Diashow, AShowAtThePaceOfA386) {
  TempDir dir;
  WriteFile(dir / "MANDL00V.SCR", Slide());
  WriteFile(dir / "MANDL00V.PAL", Pal(0) + Pal(5));
  std::unique_ptr<pc::Host> host = pc::MakeHeadlessHost();
  const RunResult r = RunOnPc(DiashowMain, {.keys = "xab<esc>",
                                            .driveC = dir.path(),
                                            .name = "diashow",
                                            .host = host.get(),
                                            .trace = false,
                                            .speed = pc::Speed::I386});
  EXPECT_EQ(r.code, 0);
  EXPECT_GE(host->Ticks(), 4691u);
  EXPECT_LE(host->Ticks(), 4692u);
}

TEST(Diashow, EscAtTheIntroEndsInTextModeWithoutOpeningFiles) {
  ShowRun run;
  run.Go("<esc>");
  EXPECT_EQ(run.code, 0);
  const pc::Screen& s = run.screen;
  ASSERT_EQ(s.mode, pc::kModeText);
  EXPECT_EQ(TextRow(s, 0), std::string(31, ' ') + "DIA-Shows $38-Pic" + std::string(32, ' '));
  EXPECT_EQ(TextRow(s, 2), std::string(80, ' '));
  EXPECT_EQ(TextRow(s, 4), std::string(10, ' ') + "weiter mit   <key> or <ESC>  " + std::string(41, ' '));
  EXPECT_EQ(AttrAt(s, 0, 0), 30);
  EXPECT_EQ(AttrAt(s, 79, 24), 30) << "the whole screen is cleared in yellow on blue";
  EXPECT_EQ(s.cursorX, 39);
  EXPECT_EQ(s.cursorY, 4);
  EXPECT_FALSE(run.trace.Has("open "));
}

TEST(Diashow, EscInTheLoopAndKeysTypedAhead) {
  ShowRun run;
  WriteFile(run.dir / "mandl00v.SCR", Slide());
  WriteFile(run.dir / "mandl00v.PAL", Pal(0) + Pal(1) + Pal(2));

  run.Go("{xab}");  // two keys typed ahead while the picture is drawn
  EXPECT_EQ(run.code, 3);
  EXPECT_TRUE(DacIs(run.screen, Pal(1)));
  EXPECT_EQ(Uploads(run.trace), 2);

  run.Go("{xa<esc>b}");  // an ESC among them ends the show
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(Uploads(run.trace), 1);
  EXPECT_EQ(run.screen.mode, pc::kModeText);
}

TEST(Diashow, TwoCodeKeyAtTheIntroShowsTheFirstPaletteAtOnce) {
  ShowRun run;
  WriteFile(run.dir / "mandl00v.SCR", Slide());
  WriteFile(run.dir / "mandl00v.PAL", Pal(0) + Pal(1));
  run.Go("<f1>");
  EXPECT_EQ(run.code, 3);
  EXPECT_TRUE(DacIs(run.screen, Pal(0)));
}

TEST(Diashow, MissingFiles) {
  ShowRun run;
  WriteFile(run.dir / "mandl00v.PAL", Pal(3));
  run.Go("x");  // no picture: every pixel from the untouched, zero buffer
  EXPECT_EQ(run.code, 3);
  const auto& px = run.screen.pixels;
  EXPECT_EQ(std::count(px.begin(), px.begin() + 1024 * 768, 0), 1024 * 768);

  std::filesystem::remove(run.dir / "mandl00v.PAL");
  WriteFile(run.dir / "mandl00v.SCR", Slide());
  run.Go("xa");  // no palettes: the first key ends the show
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(Uploads(run.trace), 0);
}

TEST(Diashow, ShortSlideRepeatsTheBufferAndPartialPaletteIsNeverShown) {
  ShowRun run;
  WriteFile(run.dir / "mandl00v.SCR", Slide(768 * 2 + 100));
  WriteFile(run.dir / "mandl00v.PAL", Pal(0) + Pal(9).substr(0, 500));
  run.Go("x");
  const pc::Screen& s = run.screen;
  auto px = [&](int p, int q) { return s.pixels[q * 1024 + p]; };
  EXPECT_EQ(px(1, 700), SlidePixel(1, 700));
  EXPECT_EQ(px(2, 99), SlidePixel(2, 99)) << "the partial record fills the start of the buffer";
  EXPECT_EQ(px(2, 100), SlidePixel(1, 100)) << "the rest is the previous column";
  EXPECT_EQ(px(1023, 99), SlidePixel(2, 99)) << "later columns repeat the buffer";
  EXPECT_EQ(px(1023, 767), SlidePixel(1, 767));

  run.Go("xab");
  EXPECT_EQ(run.code, 0) << "the partial palette counts as none and ends the show";
  EXPECT_EQ(Uploads(run.trace), 1);
}

TEST(Diashow, CtrlBreakEndsWithCaretCAnd255) {
  ShowRun run;
  run.Go("<break>");
  EXPECT_EQ(run.code, 255);
  const pc::Screen& s = run.screen;
  EXPECT_EQ(TextRow(s, 4).substr(39, 2), "^C");
  EXPECT_EQ(s.cursorY, 5) << "followed by a line end";
  EXPECT_EQ(s.cursorX, 0);
}

}  // namespace
