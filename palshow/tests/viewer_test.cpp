// The viewer's flow: help screen, loading and drawing with file faults, the
// command loop's key handling, and whole runs of the program.
#include <gtest/gtest.h>

#include <memory>

#include "palshow/tests/harness.h"
#include "pc/cp437.h"
#include "pc/pacer.h"
#include "pc/video.h"
#include "shared/picture_files.h"

using namespace palshow_test;
using namespace pc::testing;

namespace {

// The help screen, row by row, as code page 437 bytes.
std::vector<std::string> HelpRows() {
  const std::string a = "\xCD\x10";
  std::vector<std::string> rows = {
      std::string(15, ' ') + "Shows $38-Pic \"C:\\X\" or Paramstr; THEN type",
      "",
      "     ESC:halt" + a + "                   Abbruch, Ende Programmlauf",
      "     '#':AlterOnePal" + a + "            alternate Pal (Input #,R,G,B <return>)",
      "     '@':RestorePal" + a + "             Paletten UND Bild -> Original",
      "     'P':RestorePic" + a + "             NUR Bild -> Original, MyPal bleibt",
      "     'p':SetColorBlock(MyPal)" + a + "   Bild -> Bild mit aktuellem MyPal",
      "     'n':RotateOnePal" + a + "           Pal(#) -> Pal(#-1), #=1..256, 1 Mal",
      "     'N':RotatePal" + a + "              RotateOnePal, 256 Mal",
      "     'M':RotatePalStop" + a + "          RotatePal, weiter mit <key> oder <ESC>",
      "     'c':ConfuseOne" + a + "             Pal(0,1)->Pal(0,0)..Pal(256,0)->Pal(255,2)",
      "     'C':Confuse" + a + "                ConfuseOne 256*3 Mal",
      "     'X':ConfuseStop" + a + "            ConfuseOne , weiter mit <key> oder <ESC>",
      "'0'..'2':Change(ch)" + a + "             Pal(#,0)->Pal(#,1)->Pal(#,2)->Pal(#,0)",
      "'r','g','b':RotateOneColor(ch)" + a + "  1 Farbe:Pal(#)->Pal(#-1), 1 Mal",
      "'R','G','B':RotateColor(ch)" + a + "     RotateOneColor, 256 Mal",
      "^r, ^g, ^b :RotateColorStop(ch)" + a + " RotateColor , weiter mit <key> oder <ESC>",
      "'j','k','l':IntensOneColor(ch)" + a + "  fb=(fb+1) mod 64, 1 Mal",
      "'J','K','L':IntensColor(ch)" + a + "     IntensOneColor, 64 Mal",
      "^j, ^k, ^l :IntensColorStop(ch)" + a + " IntensColor , weiter mit <key> oder <ESC>",
      "     'i':IntensOnePal" + a + "           alle 3 Farben:fb=(fb+1) mod 64, 1 Mal",
      "     'I':IntensPal" + a + "              IntensOnePal, 64 Mal",
      "     ^i :IntensPalStop" + a + "          IntensPal , weiter mit <key> oder <ESC>",
      "",
      std::string(25, ' ') + "<key> or <ESC>  ",
  };
  for (auto& r : rows) r.resize(80, ' ');
  return rows;
}

std::string Utf8Row(const std::string& row) {
  std::string s;
  for (unsigned char c : row) s += pc::Utf8(pc::Cp437ToUnicode(c));
  return s;
}

uint8_t PixelOf(int x, int y) { return static_cast<uint8_t>(x * 3 + y); }

// A picture file of the given size, cut from (or padded after) a complete one.
std::vector<uint8_t> PictureBytes(size_t size) {
  std::vector<uint8_t> bytes(std::max(size, kPictureFileBytes));
  Block pal = SamplePalette();
  std::copy(pal.begin(), pal.end(), bytes.begin());
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) bytes[PictureOffset(x, y)] = PixelOf(x, y);
  for (size_t i = kPictureFileBytes; i < bytes.size(); ++i) bytes[i] = 0xEE;
  bytes.resize(size);
  return bytes;
}

// Writes bytes as the file name in dir; returns its path.
std::string Put(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  WriteFile(dir / name, std::string(bytes.begin(), bytes.end()));
  return dir / name;
}

int Uploads(const ParsedTrace& trace) { return trace.Count("upload 0 256"); }

class Viewer : public ::testing::Test {
 protected:
  // The whole program in this process on drive C: folder; returns the exit code.
  int RunProgram(const std::string& keys, std::vector<std::string> args = {}) {
    RunResult r = RunOnPc(ProgramMain, {.keys = keys, .driveC = folder.path(), .args = std::move(args), .name = "palshow"});
    trace = std::move(r.trace);
    return r.code;
  }

  // Loads the file into a fresh mode-38h screen and keeps what it shows.
  void Load(const std::string& path) {
    ASSERT_EQ(RunIn([&] {
                PicName = path;
                LoadPicture();
                pixels.assign(pc::TheVideo().screen().pixels.begin(), pc::TheVideo().screen().pixels.end());
                shown = Registers();
              }),
              0);
  }

  TempDir folder;
  ParsedTrace trace;
  std::vector<uint8_t> pixels;  // row-major, 1024 across
  Block shown{};
};

}  // namespace

TEST_F(Viewer, HelpScreenInAttribute30) {
  ASSERT_EQ(RunIn([] {
              ShowHelp();
              const auto& s = pc::TheVideo().screen();
              auto rows = HelpRows();
              for (int y = 0; y < 25; ++y) {
                std::string row;
                for (int x = 0; x < 80; ++x) {
                  uint16_t cell = s.text[static_cast<size_t>(y * 80 + x)];
                  row += static_cast<char>(cell & 0xFF);
                  EXPECT_EQ(cell >> 8, 30) << "row " << y + 1 << " column " << x + 1;
                }
                EXPECT_EQ(row, rows[static_cast<size_t>(y)]) << "row " << y + 1;
                // The explanations of the command rows start in column 35, behind the arrow.
                if (y >= 2 && y <= 22) {
                  size_t arrow = row.find("\xCD\x10");
                  ASSERT_NE(arrow, std::string::npos) << "row " << y + 1;
                  EXPECT_EQ(row.find_first_not_of(' ', arrow + 2), 34u) << "row " << y + 1;
                }
              }
              EXPECT_EQ(s.cursorX, 41);
              EXPECT_EQ(s.cursorY, 24);
            }),
            0);
}

TEST_F(Viewer, CompletePictureIsDrawnInItsPalette) {
  std::string path = Put(folder, "pic.raw", PictureBytes(kPictureFileBytes));
  Load(path);
  EXPECT_EQ(Entries(MyPal), SamplePalette());
  EXPECT_EQ(shown, SamplePalette());
  for (int x : {0, 1, 500, 1023})
    for (int y : {0, 1, 400, 767}) EXPECT_EQ(pixels[y * 1024 + x], PixelOf(x, y)) << x << "," << y;
  // A longer file shows the same: only the first 1 + 1024 records count.
  auto complete = pixels;
  Load(Put(folder, "long.raw", PictureBytes(kPictureFileBytes + 1000)));
  EXPECT_EQ(pixels, complete);
}

// Loading a picture at the pace of each processor: 1025 DOS reads of one
// 768-byte record (the palette, then 1024 columns), 786,432 BIOS pixels, and
// a bank change every 64 rows of a column (12 a column, 12,288). From the
// cost tables of docs/speed.md, by hand:
//   386:     1025 x (1546 + 8 x 768) + 786,432 x 167 + 12,288 x 40
//            = 7,882,250 + 131,334,144 + 491,520 = 139,707,914 clocks
//            at 33.333 MHz = 4191 ms
//   486:     1025 x (576 + 3 x 768) + 786,432 x 87 + 12,288 x 39
//            = 2,952,000 + 68,419,584 + 479,232 = 71,850,816 clocks
//            at 66.667 MHz = 1078 ms
//   Pentium: 1025 x (432 + 3 x 768) + 786,432 x 64 + 12,288 x 29
//            = 2,804,400 + 50,331,648 + 356,352 = 53,492,400 clocks
//            at 90 MHz = 594 ms
// Whole milliseconds reach the clock, so each is within one of its figure.
TEST_F(Viewer, LoadingAPictureTakesItsReadsAndPixelsAtEachPace) {
  const std::string path = Put(folder, "pic.raw", PictureBytes(kPictureFileBytes));
  for (const auto& [speed, ms] : {std::pair{pc::Speed::I386, 4191}, {pc::Speed::I486, 1078}, {pc::Speed::Pentium, 594}}) {
    std::unique_ptr<pc::Host> host = pc::MakeHeadlessHost();
    uint64_t took = 0;
    const auto run = RunOnPc(
        [&] {
          PicName = path;
          const uint64_t t = pc::ThePacer().Ticks();
          LoadPicture();
          pc::ThePacer().Delay(0);  // the time so far on the clock
          took = pc::ThePacer().Ticks() - t;
        },
        {.name = "palshow", .host = host.get(), .trace = false, .speed = speed});
    EXPECT_EQ(run.code, 0);
    EXPECT_NEAR(static_cast<double>(took), ms, 1.0) << static_cast<int>(speed);
  }
  // The whole program at 386, the help, the picture, its two tones of 1.2 s
  // and ESC: 4191 + 2400 = 6591 ms.
  std::unique_ptr<pc::Host> host = pc::MakeHeadlessHost();
  const auto run = RunOnPc(ProgramMain, {.keys = "x<esc>",
                                         .args = {path},  // a host path, as the command line may give
                                         .name = "palshow",
                                         .host = host.get(),
                                         .trace = false,
                                         .speed = pc::Speed::I386});
  EXPECT_EQ(run.code, 0);
  EXPECT_NEAR(static_cast<double>(host->Ticks()), 6591, 1.0);
}

TEST_F(Viewer, ShortFilesRepeatTheBufferAndLeaveTheRestZero) {
  // Palette record cut at 500 bytes: the rest of MyPal stays zero, all pixels 0.
  Load(Put(folder, "pal.raw", PictureBytes(500)));
  Block expected{};
  Block pal = SamplePalette();
  std::copy_n(pal.begin(), 500, expected.begin());
  EXPECT_EQ(Entries(MyPal), expected);
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0; }));

  // Two whole columns and 100 bytes of the third: the third keeps column 1's
  // bytes after its first 100, and every later column repeats it.
  Load(Put(folder, "cols.raw", PictureBytes(768 + 2 * 768 + 100)));
  EXPECT_EQ(Entries(MyPal), SamplePalette());
  for (int x : {0, 1, 2, 3, 1023})
    for (int y : {0, 99, 100, 767}) {
      uint8_t want = x < 2 ? PixelOf(x, y) : (y < 100 ? PixelOf(2, y) : PixelOf(1, y));
      EXPECT_EQ(pixels[y * 1024 + x], want) << x << "," << y;
    }
}

TEST_F(Viewer, PaletteBytesAbove63AreKept) {
  auto bytes = PictureBytes(kPictureFileBytes);
  bytes[0] = 200, bytes[1] = 64;
  Load(Put(folder, "hot.raw", bytes));
  EXPECT_EQ(MyPal[0], 200);
  EXPECT_EQ(MyPal[1], 64);
}

TEST_F(Viewer, EscAtTheQuestionEndsWithNothingElseDone) {
  Put(folder, "X", PictureBytes(kPictureFileBytes));
  EXPECT_EQ(RunProgram("<esc>"), 0);
  EXPECT_EQ(trace.First("mode"), trace.npos);
  EXPECT_EQ(trace.First("open"), trace.npos);
  EXPECT_EQ(Uploads(trace), 0);
}

TEST_F(Viewer, FullRunShowsThePictureThenRunsTheCommands) {
  Put(folder, "X", PictureBytes(kPictureFileBytes));
  ASSERT_EQ(RunProgram("xnN@<esc>"), 0);
  EXPECT_EQ(trace.pixels, 786432u);
  // Palette upload before the first pixel; mode 38h before both; text mode at the end.
  size_t mode = trace.First("mode 38h"), upload = trace.First("upload 0 256"), pixel = trace.First("pixels");
  EXPECT_LT(mode, upload);
  EXPECT_LT(upload, pixel);
  EXPECT_NE(trace.First("tone 300"), trace.npos);
  EXPECT_LT(trace.First("tone 300"), trace.First("tone 500"));
  EXPECT_EQ(trace.lines[trace.First("tone 300") + 1], "delay 1200");
  EXPECT_EQ(trace.lines[trace.First("tone 500") + 1], "delay 1200");
  EXPECT_EQ(trace.lines[trace.First("tone 500") + 2], "nosound");
  EXPECT_EQ(Uploads(trace), 1 + 1 + 256 + 1);
  EXPECT_LT(trace.First("mode 38h"), trace.First("mode 3h"));
  EXPECT_EQ(trace.lines.back(), "exit 0");
  EXPECT_EQ(Entries(MyPal), SamplePalette());
  EXPECT_EQ(Entries(OrigPal), SamplePalette());
}

TEST_F(Viewer, PictureNamedOnTheCommandLine) {
  std::string path = Put(folder, "other.pic", PictureBytes(kPictureFileBytes));
  ASSERT_EQ(RunProgram("x<esc>", {path, "ignored"}), 0);
  EXPECT_EQ(Entries(OrigPal), SamplePalette());
  EXPECT_NE(trace.First("open " + path), trace.npos);
}

// How many uploads a key script causes after the picture's own.
TEST_F(Viewer, CommandLoopKeyHandling) {
  Put(folder, "X", PictureBytes(kPictureFileBytes));
  struct Case {
    const char* what;
    std::string keys;
    int exitCode;
    int uploads;  // after the palette's
  };
  for (const Case& c : {
           // step-by-step: ESC after the first step; a run to the last step
           Case{"M then ESC", "xM<esc><esc>", 0, 1},
           Case{"Tab to its end", "x<tab>" + std::string(64, 'x') + "<esc>", 0, 64},
           // the second code of a two-code key (77, 'M') is dropped
           Case{"two-code key", "xn<right><esc>", 0, 1},
           // keys typed ahead beyond the first are dropped
           Case{"typed ahead", "xN{nnn}<esc>", 0, 256 + 1},
           // unbound codes run nothing
           Case{"unbound", "xzq<f5><esc>", 0, 0},
           // ESC in the entry editor is an ordinary character
           Case{"ESC in #", "x#<esc><ret>5<ret>1<ret>2<ret>3<ret><esc>", 0, 0},
       }) {
    EXPECT_EQ(RunProgram(c.keys), c.exitCode) << c.what;
    EXPECT_EQ(Uploads(trace) - 1, c.uploads) << c.what;
  }
  EXPECT_EQ(trace.Count("upload 5 1"), 1);
  EXPECT_EQ(trace.First("beep") < trace.First("upload 5 1"), true);
}

TEST_F(Viewer, TwoCodeKeyAtTheQuestionLeavesItsScanCodeAsFirstCommand) {
  // <down> gives 0 (answers the question) and 80 'P': RestorePic's upload.
  Put(folder, "X", PictureBytes(kPictureFileBytes));
  ASSERT_EQ(RunProgram("<down><esc>"), 0);
  EXPECT_EQ(Uploads(trace), 2);
}

TEST_F(Viewer, MissingFileThenBrightness) {
  ASSERT_EQ(RunProgram("xi<esc>", {"c:\\nothere"}), 0);
  EXPECT_EQ(trace.pixels, 786432u);
  EXPECT_NE(trace.First("tone 500"), trace.npos);
  EXPECT_EQ(Uploads(trace), 2);
  Block ones;
  ones.fill(1);
  EXPECT_EQ(Entries(MyPal), ones);
  EXPECT_EQ(Entries(OrigPal), Block{});
}

// The built program, as a person starts it.
TEST(PalshowProgram, HeadlessRunWithShots) {
  TempDir folder;
  Put(folder, "X", PictureBytes(kPictureFileBytes));
  Outcome o = pc::testing::RunProgram(QUARVEL_BIN_DIR, "palshow", folder.path(),
                                      {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "xnN@<esc>"}, {"PC_SHOTS", "shots"}});
  EXPECT_EQ(o.code, 0) << o.out << o.err;
  std::string expected;
  for (const auto& row : HelpRows()) expected += Utf8Row(row) + "\n";
  EXPECT_EQ(ReadFile(folder / "shots/0001.txt"), expected);
  // Waits: help, then the command loop four times (n, N, @, ESC); the end in text mode.
  for (const char* shot : {"shots/0002.png", "shots/0005.png", "shots/end.png", "shots/end.txt"})
    EXPECT_TRUE(Exists(folder / shot)) << shot;
  EXPECT_FALSE(Exists(folder / "shots/0006.png"));

  // ESC at the question leaves the help screen standing.
  o = pc::testing::RunProgram(QUARVEL_BIN_DIR, "palshow", folder.path(),
                              {{"PC_DISPLAY", "headless"}, {"PC_KEYS", "<esc>"}, {"PC_SHOTS", "esc"}});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(ReadFile(folder / "esc/end.txt"), expected);
}
