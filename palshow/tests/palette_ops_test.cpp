// Palette operations on small known palettes, through the command table.
#include <gtest/gtest.h>

#include "palshow/tests/harness.h"
#include "pc/crt.h"
#include "shared/video_bios.h"

using namespace palshow_test;

namespace {

using Rgb = std::array<uint8_t, 3>;

Rgb EntryOf(const Block& b, int k) { return {b[3 * k], b[3 * k + 1], b[3 * k + 2]}; }
Rgb EntryOf(const std::array<uint8_t, 771>& p, int k) { return {p[3 * k], p[3 * k + 1], p[3 * k + 2]}; }

class PaletteOps : public ::testing::Test {
 protected:
  // Runs the commands with MyPal and OrigPal preset to start (and MyPal's
  // spare entry to spare); the registers seen after the last command land in
  // shown.
  int Run(const std::string& commands, const Block& start, const std::string& keys = {}) {
    return RunIn(
        [&] {
          SetVideoMode(0x38);
          SetEntries(MyPal, start);
          SetEntries(OrigPal, start);
          std::copy(spare.begin(), spare.end(), MyPal.begin() + 768);
          for (char ch : commands) RunCommand(static_cast<uint8_t>(ch));
          shown = Registers();
          if (!keys.empty()) next = crt::ReadKey();
        },
        keys);
  }

  Block shown{};
  uint8_t next = 0;
  Rgb spare{};
};

Block EdgePalette() {
  Block b = SamplePalette();
  b[0] = 1, b[1] = 2, b[2] = 3;
  b[3] = 4, b[4] = 5, b[5] = 6;
  b[765] = 40, b[766] = 50, b[767] = 60;
  return b;
}

}  // namespace

TEST_F(PaletteOps, RotateOnePalMovesEveryEntryOneDown) {
  Block start = EdgePalette();
  ASSERT_EQ(Run("n", start), 0);
  EXPECT_EQ(EntryOf(MyPal, 0), (Rgb{4, 5, 6}));
  EXPECT_EQ(EntryOf(MyPal, 255), (Rgb{1, 2, 3}));
  for (int k = 0; k < 255; ++k) EXPECT_EQ(EntryOf(MyPal, k), EntryOf(start, k + 1)) << k;
  EXPECT_EQ(EntryOf(MyPal, 256), (Rgb{1, 2, 3}));  // the spare slot carried entry 0
  EXPECT_EQ(shown, Entries(MyPal));
}

TEST_F(PaletteOps, ConfuseOneShiftsTheComponentBytes) {
  Block start = EdgePalette();
  ASSERT_EQ(Run("c", start), 0);
  EXPECT_EQ(EntryOf(MyPal, 0), (Rgb{2, 3, 4}));
  EXPECT_EQ(EntryOf(MyPal, 255), (Rgb{50, 60, 1}));
  for (int i = 0; i < 767; ++i) EXPECT_EQ(MyPal[i], start[i + 1]) << i;
  EXPECT_EQ(shown, Entries(MyPal));
}

TEST_F(PaletteOps, ChangeSwapsTwoComponentsAndUndoesItself) {
  struct Case {
    char key;
    Rgb after;
    int b, c;  // the two components swapped
  };
  for (Case c : {Case{'0', {20, 10, 30}, 0, 1}, Case{'1', {10, 30, 20}, 1, 2}, Case{'2', {30, 20, 10}, 2, 0}}) {
    Block start = SamplePalette();
    start[3 * 9] = 10, start[3 * 9 + 1] = 20, start[3 * 9 + 2] = 30;
    spare = {1, 2, 3};  // the spare entry: left alone
    ASSERT_EQ(Run(std::string(1, c.key), start), 0);
    EXPECT_EQ(EntryOf(MyPal, 9), c.after) << c.key;
    EXPECT_EQ(EntryOf(MyPal, 256), (Rgb{1, 2, 3})) << c.key;
    for (int k : {0, 255}) {  // the first and the last entry too
      EXPECT_EQ(MyPal[3 * k + c.b], start[3 * k + c.c]) << c.key << " entry " << k;
      EXPECT_EQ(MyPal[3 * k + c.c], start[3 * k + c.b]) << c.key << " entry " << k;
    }
    EXPECT_EQ(shown, Entries(MyPal));
    ASSERT_EQ(Run(std::string(2, c.key), start), 0);
    EXPECT_EQ(Entries(MyPal), start) << c.key;
  }
}

TEST_F(PaletteOps, RotateOneColorMovesOnlyItsComponent) {
  for (int c = 0; c < 3; ++c) {
    char key = "rgb"[c];
    Block start = SamplePalette();
    ASSERT_EQ(Run(std::string(1, key), start), 0);
    for (int k = 0; k < 256; ++k)
      for (int j = 0; j < 3; ++j) {
        int from = (j == c) ? (k + 1) % 256 : k;
        EXPECT_EQ(MyPal[3 * k + j], start[3 * from + j]) << key << " entry " << k << " component " << j;
      }
    EXPECT_EQ(MyPal[768 + c], start[c]) << key << ": the spare entry carried entry 0's component";
    EXPECT_EQ(shown, Entries(MyPal));
  }
}

TEST_F(PaletteOps, IntensOneColorWrapsAbove63) {
  Block start{};
  start[0] = 62, start[3] = 63, start[6] = 200, start[9] = 255, start[10] = 63, start[11] = 7;
  ASSERT_EQ(Run("j", start), 0);
  EXPECT_EQ(EntryOf(MyPal, 0), (Rgb{63, 0, 0}));
  EXPECT_EQ(EntryOf(MyPal, 1), (Rgb{0, 0, 0}));
  EXPECT_EQ(EntryOf(MyPal, 2), (Rgb{0, 0, 0}));
  EXPECT_EQ(EntryOf(MyPal, 3), (Rgb{0, 63, 7}));
  EXPECT_EQ(EntryOf(MyPal, 4), (Rgb{1, 0, 0}));
  ASSERT_EQ(Run("kl", start), 0);
  EXPECT_EQ(EntryOf(MyPal, 3), (Rgb{255, 0, 8}));
  spare = {5, 0, 0};  // the spare entry: not an entry 'i' brightens
  ASSERT_EQ(Run("i", start), 0);
  EXPECT_EQ(MyPal[768], 5);
  EXPECT_EQ(EntryOf(MyPal, 0), (Rgb{63, 1, 1}));
  EXPECT_EQ(EntryOf(MyPal, 3), (Rgb{0, 0, 8}));
  EXPECT_EQ(shown, Entries(MyPal));
}

// One full cycle of a step, by repeating it or by its repeating form, gives
// the palette back.
TEST_F(PaletteOps, FullCyclesReturnToTheStart) {
  Block start = SamplePalette();
  const std::vector<std::pair<char, int>> singles = {{'n', 256}, {'c', 768}, {'r', 256}, {'g', 256},
                                                     {'b', 256}, {'j', 64},  {'k', 64},  {'l', 64},
                                                     {'i', 64}};
  for (auto [key, steps] : singles) {
    ASSERT_EQ(Run(std::string(1, key), start), 0);
    EXPECT_NE(Entries(MyPal), start) << key;
    ASSERT_EQ(Run(std::string(static_cast<size_t>(steps), key), start), 0);
    EXPECT_EQ(Entries(MyPal), start) << steps << " x " << key;
    EXPECT_EQ(shown, start);
  }
  for (char key : std::string("NCRGBJKLI")) {
    ASSERT_EQ(Run(std::string(1, key), start), 0);
    EXPECT_EQ(Entries(MyPal), start) << key;
    EXPECT_EQ(shown, start);
  }
}

TEST_F(PaletteOps, RepeatingFormsStopAtOneCycle) {
  // 'N' then 'n' must equal a single 'n': the repeat did exactly 256 steps, not 512 or 255.
  Block start = SamplePalette();
  for (auto [repeat, single] : std::vector<std::pair<std::string, std::string>>{
           {"Nn", "n"}, {"Cc", "c"}, {"Gg", "g"}, {"Ll", "l"}, {"Ii", "i"}}) {
    ASSERT_EQ(Run(single, start), 0);
    Block expected = Entries(MyPal);
    ASSERT_EQ(Run(repeat, start), 0);
    EXPECT_EQ(Entries(MyPal), expected) << repeat;
  }
}

// The step-by-step forms: ESC after the first step, and a run to the last step.
TEST_F(PaletteOps, StepByStepForms) {
  struct Case {
    uint8_t code;
    char single;
    int maxSteps;
  };
  Block start = SamplePalette();
  for (Case c : {Case{'M', 'n', 256}, Case{'X', 'c', 768}, Case{18, 'r', 256}, Case{7, 'g', 256},
                 Case{2, 'b', 256}, Case{10, 'j', 64}, Case{11, 'k', 64}, Case{12, 'l', 64},
                 Case{9, 'i', 64}}) {
    std::string cmd(1, static_cast<char>(c.code));
    ASSERT_EQ(Run(std::string(1, c.single), start), 0);
    Block oneStep = Entries(MyPal);

    ASSERT_EQ(Run(cmd, start, "<esc>Z"), 0);
    EXPECT_EQ(Entries(MyPal), oneStep) << int(c.code);
    EXPECT_EQ(shown, oneStep);
    EXPECT_EQ(next, 'Z');

    // Every key advances; after the last step the following key only ends it.
    ASSERT_EQ(Run(cmd, start, std::string(static_cast<size_t>(c.maxSteps), 'x') + "Z"), 0);
    EXPECT_EQ(Entries(MyPal), start) << int(c.code);
    EXPECT_EQ(next, 'Z') << int(c.code);
  }
}

TEST_F(PaletteOps, TwoCodeKeyInsideAStepByStepFormCountsTwice) {
  Block start = SamplePalette();
  ASSERT_EQ(Run("nnn", start), 0);
  Block threeSteps = Entries(MyPal);
  ASSERT_EQ(Run("M", start, "<f1><esc>Z"), 0);
  EXPECT_EQ(Entries(MyPal), threeSteps);
  EXPECT_EQ(next, 'Z');
}

TEST_F(PaletteOps, RestoreCommands) {
  Block start = SamplePalette();
  // 'P' shows the file's colours but keeps MyPal; the next rotation goes on from MyPal.
  ASSERT_EQ(Run("nP", start), 0);
  EXPECT_EQ(shown, start);
  Block rotatedOnce = Entries(MyPal);
  EXPECT_NE(rotatedOnce, start);
  ASSERT_EQ(Run("nPp", start), 0);
  EXPECT_EQ(shown, rotatedOnce);
  ASSERT_EQ(Run("nn", start), 0);
  Block rotatedTwice = Entries(MyPal);
  ASSERT_EQ(Run("nPn", start), 0);
  EXPECT_EQ(Entries(MyPal), rotatedTwice);
  EXPECT_EQ(shown, rotatedTwice);
  // '@' after a mix of operations brings back both screen and MyPal.
  ASSERT_EQ(Run("nc1gjiX@", start, "<esc>Z"), 0);
  EXPECT_EQ(Entries(MyPal), start);
  EXPECT_EQ(shown, start);
  EXPECT_EQ(Entries(OrigPal), start);
}

// The operations as the program's named procedures (the names on its help
// screen) do what their keys do, each with its upload; the step-by-step ones
// end at ESC after the first step.
TEST_F(PaletteOps, EachNamedProcedureDoesWhatItsKeyDoes) {
  const struct {
    const char* name;
    void (*run)();
    char key;
  } cases[] = {
      {"RotateOnePal", [] { RotateOnePal(); }, 'n'},     {"RotatePal", [] { RotatePal(); }, 'N'},
      {"RotatePalStop", [] { RotatePalStop(); }, 'M'},   {"ConfuseOne", [] { ConfuseOne(); }, 'c'},
      {"Confuse", [] { Confuse(); }, 'C'},               {"ConfuseStop", [] { ConfuseStop(); }, 'X'},
      {"Change('0')", [] { Change('0'); }, '0'},         {"Change('1')", [] { Change('1'); }, '1'},
      {"Change('2')", [] { Change('2'); }, '2'},         {"RotateOneColor('r')", [] { RotateOneColor('r'); }, 'r'},
      {"RotateOneColor('g')", [] { RotateOneColor('g'); }, 'g'},
      {"RotateOneColor('b')", [] { RotateOneColor('b'); }, 'b'},
      {"RotateColor('G')", [] { RotateColor('G'); }, 'G'}, {"RotateColorStop(2)", [] { RotateColorStop(2); }, 2},
      {"IntensOneColor('j')", [] { IntensOneColor('j'); }, 'j'},
      {"IntensOneColor('k')", [] { IntensOneColor('k'); }, 'k'},
      {"IntensOneColor('l')", [] { IntensOneColor('l'); }, 'l'},
      {"IntensColor('L')", [] { IntensColor('L'); }, 'L'}, {"IntensColorStop(11)", [] { IntensColorStop(11); }, 11},
      {"IntensOnePal", [] { IntensOnePal(); }, 'i'},     {"IntensPal", [] { IntensPal(); }, 'I'},
      {"IntensPalStop", [] { IntensPalStop(); }, 9},
  };
  const Block start = EdgePalette();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run(std::string(1, c.key), start, "<esc>Z"), 0);
    const Block byKey = Entries(MyPal);
    const uint8_t nextByKey = next;
    Block byName{};
    ASSERT_EQ(RunIn(
                  [&] {
                    SetVideoMode(0x38);
                    SetEntries(MyPal, start);
                    c.run();
                    shown = Registers();
                    byName = Entries(MyPal);
                    next = crt::ReadKey();
                  },
                  "<esc>Z"),
              0);
    EXPECT_EQ(byName, byKey);
    EXPECT_EQ(shown, byKey) << "uploaded";
    EXPECT_EQ(next, nextByKey) << "the keys it read";
  }
}

// Every palette a repeating or step-by-step key shows on its way, against the
// definition of its step: a rotation of the entries one down, of the 768
// component bytes one down, of one component one entry down, or a component
// (or all three) one brighter, 63 wrapping to 0. Each form's steps are
// checked one by one, not only where the cycle ends (where a step on the
// wrong component gives the same palette).
TEST_F(PaletteOps, EveryStepOfARepeatingOrStepByStepKeyIsItsStep) {
  enum Kind { Entries1, Bytes1, Component1, Brighter1, BrighterAll };
  struct Case {
    uint8_t key;
    Kind kind;
    int component;  // for Component1 and Brighter1
    int steps;
    bool stepByStep;
  };
  const Case cases[] = {
      {'N', Entries1, 0, 256, false},   {'M', Entries1, 0, 256, true},    {'C', Bytes1, 0, 768, false},
      {'X', Bytes1, 0, 768, true},      {'R', Component1, 0, 256, false}, {'G', Component1, 1, 256, false},
      {'B', Component1, 2, 256, false}, {18, Component1, 0, 256, true},   {7, Component1, 1, 256, true},
      {2, Component1, 2, 256, true},    {'J', Brighter1, 0, 64, false},   {'K', Brighter1, 1, 64, false},
      {'L', Brighter1, 2, 64, false},   {10, Brighter1, 0, 64, true},     {11, Brighter1, 1, 64, true},
      {12, Brighter1, 2, 64, true},     {'I', BrighterAll, 0, 64, false}, {9, BrighterAll, 0, 64, true},
  };
  auto step = [](const Case& c, Block& p) {
    const Block old = p;
    for (int k = 0; k < 256; ++k)
      for (int j = 0; j < 3; ++j) {
        uint8_t& v = p[3 * k + j];
        switch (c.kind) {
          case Entries1: v = old[3 * ((k + 1) % 256) + j]; break;
          case Bytes1: v = old[(3 * k + j + 1) % 768]; break;
          case Component1:
            if (j == c.component) v = old[3 * ((k + 1) % 256) + j];
            break;
          case Brighter1:
          case BrighterAll:
            if (c.kind == BrighterAll || j == c.component) v = old[3 * k + j] == 63 ? 0 : old[3 * k + j] + 1;
            break;
        }
      }
  };
  const Block start = SamplePalette();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    pc::testing::FakeHost host;
    bool armed = false;
    std::vector<Block> seen;  // each palette shown, repeats of one merged
    host.onPresent = [&](const pc::Screen& s) {
      if (!armed) return;
      Block b;
      for (int k = 0; k < 256; ++k)
        for (int j = 0; j < 3; ++j) b[3 * k + j] = s.dac[k][j];
      if (seen.empty() || seen.back() != b) seen.push_back(b);
    };
    const auto run = pc::testing::RunOnPc(
        [&] {
          SetVideoMode(0x38);
          SetEntries(MyPal, start);
          SetEntries(OrigPal, start);
          armed = true;
          RunCommand(c.key);
          armed = false;
        },
        {.keys = c.stepByStep ? std::string(static_cast<size_t>(c.steps), 'x') : "", .name = "palshow",
         .host = &host, .trace = false});
    ASSERT_EQ(run.code, 0);
    ASSERT_EQ(static_cast<int>(seen.size()), c.steps);
    Block want = start;
    for (int k = 0; k < c.steps; ++k) {
      step(c, want);
      ASSERT_EQ(seen[static_cast<size_t>(k)], want) << "after step " << k + 1;
    }
    EXPECT_EQ(want, start) << "one whole cycle";
  }
}
