// Growth followed step by step: this test links the growth with a world of
// its own, whose WorldLine and DrawKnot record the world coordinates they are
// asked to draw, and runs it on the PC, whose host counts the key waits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pc/testing.h"
#include "unkraut/unkraut.h"

namespace {

struct LineCall {
  Extended x1, y1, x2, y2;
};

// Everything one growth draws, in order; waits counted between.
struct Recording {
  std::vector<LineCall> lines;
  std::vector<Knot> knots;         // all knots in drawing order
  std::vector<Knot> blossoms;      // radius 7
  std::vector<Knot> stepEnds;      // radius 4
  std::vector<size_t> knotsAtWait; // knots drawn when each wait came
  int waits = 0;
};

Recording* rec = nullptr;

}  // namespace

// The world's drawing, recorded (the program's own draws through the graphics library).
void WorldLine(Extended x1, Extended y1, Extended x2, Extended y2) { rec->lines.push_back({x1, y1, x2, y2}); }
void DrawKnot(Knot k) {
  rec->knots.push_back(k);
  (k.Radius == 7 ? rec->blossoms : rec->stepEnds).push_back(k);
}

namespace {

class WeedGrowth : public ::testing::Test {
 protected:
  void SetUp() override {
    rec = &r;
    SetUpWorld();
  }
  // The branch angle and the world window of the program's first period
  // (a run starts from the program's own start values, so each sets them again).
  static void SetUpWorld() {
    BranchAngle = kNineTenths;
    SetWorldWindow(-250, 0, 250, 480, 639, 479, 1);
  }
  void TearDown() override { rec = nullptr; }
  // Grows a period of size n from the root on the PC, a key at every step's wait.
  void GrowOnPc(uint8_t n) {
    // A host without a keyboard of its own that notes each wait for a key:
    // how many knots were drawn by then.
    pc::testing::FakeHost host;
    host.liveKeyboard = false;
    host.onWait = [](const pc::Screen&) {
      ++rec->waits;
      rec->knotsAtWait.push_back(rec->knots.size());
    };
    pc::testing::Settings settings;
    settings.host = &host;
    settings.trace = false;
    settings.keys = std::string(1000, 'x');
    ASSERT_EQ(pc::testing::RunOnPc(
                  [n] {
                    SetUpWorld();
                    Grow(Root, n, StartAngle);
                  },
                  settings)
                  .code,
              0);
  }
  Recording r;
};

constexpr double kPos = 1e-12;

void ExpectAt(const Knot& k, double x, double y, const char* what) {
  EXPECT_NEAR(static_cast<double>(k.X), x, kPos) << what;
  EXPECT_NEAR(static_cast<double>(k.Y), y, kPos) << what;
}

int S(int n) { return n == 0 ? 1 : 2 * n + 3 * S(n / 2); }
int Bl(int n) { return n == 0 ? 1 : 3 * Bl(n / 2); }

TEST_F(WeedGrowth, StepsAndBlossomsPerPeriod) {
  const int steps[] = {1, 5, 19, 65, 211};
  const int blossoms[] = {1, 3, 9, 27, 81};
  int total = 0;
  for (unsigned year = 0; year <= 4; ++year) {
    r = Recording{};
    const uint8_t n = static_cast<uint8_t>((1u << year) >> 1);
    GrowOnPc(n);
    SCOPED_TRACE(year);
    EXPECT_EQ(r.waits, steps[year]);
    EXPECT_EQ(r.waits, S(n));
    EXPECT_EQ(static_cast<int>(r.stepEnds.size()), steps[year]);
    EXPECT_EQ(static_cast<int>(r.blossoms.size()), blossoms[year]);
    EXPECT_EQ(static_cast<int>(r.blossoms.size()), Bl(n));
    total += r.waits;
  }
  EXPECT_EQ(total, 301);
}

TEST_F(WeedGrowth, PeriodZeroIsOneStepAndABlossom) {
  GrowOnPc(0);
  ASSERT_EQ(r.waits, 1);
  ASSERT_EQ(r.knots.size(), 2u);
  ExpectAt(r.knots[0], 0, 15, "step end");
  EXPECT_EQ(r.knots[0].Radius, 4);
  EXPECT_EQ(r.knots[0].OuterColor, 14);
  EXPECT_EQ(r.knots[0].InnerColor, 13);
  ExpectAt(r.knots[1], 0, 22, "blossom");
  EXPECT_EQ(r.knots[1].Radius, 7);
  EXPECT_EQ(r.knots[1].OuterColor, 12);
  EXPECT_EQ(r.knots[1].InnerColor, 14);
  // Both knots come before the wait.
  EXPECT_EQ(r.knotsAtWait[0], 2u);
  // The main stem's sector 3: main line and copies shifted (+px, +py), (-px, +py).
  ASSERT_EQ(r.lines.size(), 3u);
  const Extended px = PixelWidth, py = PixelHeight;
  const Extended dx[] = {0, px, -px};
  const Extended dy[] = {0, py, py};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(static_cast<double>(r.lines[i].x1), static_cast<double>(dx[i]), kPos);
    EXPECT_NEAR(static_cast<double>(r.lines[i].y1), static_cast<double>(dy[i]), kPos);
    EXPECT_NEAR(static_cast<double>(r.lines[i].x2), static_cast<double>(dx[i]), kPos);
    EXPECT_NEAR(static_cast<double>(r.lines[i].y2), static_cast<double>(15 + dy[i]), kPos);
  }
}

TEST_F(WeedGrowth, PeriodOneGrowsDepthFirst) {
  GrowOnPc(1);
  ASSERT_EQ(r.waits, 5);
  ASSERT_EQ(r.stepEnds.size(), 5u);
  ASSERT_EQ(r.blossoms.size(), 3u);
  const double l = std::acos(-1.0) / 2 + 0.9, rt = std::acos(-1.0) / 2 - 0.9;
  // Stem to (0,15); left branch from there; stem to (0,30); right branch and
  // the continuation from (0,30).
  ExpectAt(r.stepEnds[0], 0, 15, "stem 1");
  ExpectAt(r.stepEnds[1], 15 * std::cos(l), 15 + 15 * std::sin(l), "left");
  ExpectAt(r.stepEnds[2], 0, 30, "stem 2");
  ExpectAt(r.stepEnds[3], 15 * std::cos(rt), 30 + 15 * std::sin(rt), "right");
  ExpectAt(r.stepEnds[4], 0, 45, "continuation");
  ExpectAt(r.blossoms[0], 22 * std::cos(l), 15 + 22 * std::sin(l), "left blossom");
  ExpectAt(r.blossoms[1], 22 * std::cos(rt), 30 + 22 * std::sin(rt), "right blossom");
  ExpectAt(r.blossoms[2], 0, 52, "top blossom");
  // One wait after each step; a branch's blossom comes before its wait.
  const size_t knotsAtWait[] = {1, 3, 4, 6, 8};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.knotsAtWait[i], knotsAtWait[i]) << i;
}

TEST_F(WeedGrowth, FifthPeriodTopAndRange) {
  GrowOnPc(8);
  // The main stem's last step is the last step of all; its blossom the last knot.
  ExpectAt(r.stepEnds.back(), 0, 465, "top of the stem");
  ExpectAt(r.blossoms.back(), 0, 472, "top blossom");
  Extended minX = 0, maxX = 0, minY = r.knots[0].Y, maxY = 0;
  for (const Knot& k : r.knots) {
    minX = std::min(minX, k.X);
    maxX = std::max(maxX, k.X);
    minY = std::min(minY, k.Y);
    maxY = std::max(maxY, k.Y);
  }
  EXPECT_GT(minX, -182);
  EXPECT_LT(minX, -181);
  EXPECT_GT(maxX, 203);
  EXPECT_LT(maxX, 204);
  EXPECT_NEAR(static_cast<double>(minY), 15, kPos);  // the lowest knot ends the first step
  EXPECT_NEAR(static_cast<double>(maxY), 472, kPos);
  for (const LineCall& l : r.lines) {
    EXPECT_GE(std::min(l.y1, l.y2), -PixelHeight);
    EXPECT_TRUE(l.x1 >= -250 && l.x1 <= 250 && l.x2 >= -250 && l.x2 <= 250);
  }
}

// Every angle that occurs is pi/2 + j*0.9, reached by chains of up to four
// turns (left, right or straight on, as Grow hands them down); the sector
// depends only on the net count j of turns.
TEST_F(WeedGrowth, SectorsOfEveryAngle) {
  const int sectorOfNet[9] = {9, 10, 0, 1, 3, 4, 6, 8, 9};  // j = -4..4
  Extended angleOfNet[9] = {};
  bool seen[9] = {};
  for (int chain = 0; chain < 81; ++chain) {
    Extended a = StartAngle;
    int net = 0;
    for (int depth = 0, c = chain; depth < 4; ++depth, c /= 3) {
      const int turn = c % 3 - 1;
      a = turn > 0 ? a + BranchAngle : turn < 0 ? a - BranchAngle : a;
      net += turn;
      EXPECT_EQ(SectorOf(a), sectorOfNet[net + 4]) << "chain " << chain << " depth " << depth;
      // Every chain with the same net count of turns arrives at the same value.
      if (!seen[net + 4]) angleOfNet[net + 4] = a, seen[net + 4] = true;
      EXPECT_TRUE(a == angleOfNet[net + 4]) << "chain " << chain << " depth " << depth;
    }
  }
  EXPECT_TRUE((StartAngle + BranchAngle) - BranchAngle == StartAngle);
  EXPECT_TRUE(StartAngle / SectorAngle == Extended(3)) << "the main stem's quotient is exactly 3";
  EXPECT_EQ(SectorOf(StartAngle), 3);
  // Negative angles: truncation toward zero, one sector above the direction.
  EXPECT_EQ(SectorOf(-0.229f), 0);
  EXPECT_EQ(SectorOf(-1.129f), 10);
  EXPECT_EQ(SectorOf(-2.029f), 9);
}

// The shifted copies per sector, as (dx, dy) in pixel units.
TEST_F(WeedGrowth, CopiesBesideTheLinePerSector) {
  struct Copies {
    Extended angle;
    std::vector<std::pair<int, int>> shifts;
  };
  const Extended sa = SectorAngle;
  const std::vector<Copies> cases = {
      {Extended(0.5f) * sa, {{0, 1}}},           {Extended(1.5f) * sa, {{1, 0}, {0, 1}}},
      {Extended(2.5f) * sa, {{1, 1}, {-1, 1}}},  {Extended(3.5f) * sa, {{1, 1}, {-1, 1}}},
      {Extended(4.5f) * sa, {{0, 1}, {-1, 0}}},  {Extended(5.5f) * sa, {{0, 1}}},
      {Extended(6.5f) * sa, {{0, 1}}},           {Extended(7.5f) * sa, {{0, -1}, {-1, 0}}},
      {Extended(8.5f) * sa, {{1, -1}, {-1, -1}}}, {Extended(9.5f) * sa, {{1, -1}, {-1, -1}}},
      {Extended(10.5f) * sa, {{1, 0}, {0, -1}}}, {Extended(11.5f) * sa, {{0, 1}}},
  };
  const Extended px = PixelWidth, py = PixelHeight;
  int sector = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(sector++);
    r = Recording{};
    Branch b{{100, 100}, 0, c.angle, 0, 0};
    DrawStep(b);
    ASSERT_EQ(r.lines.size(), 1 + c.shifts.size());
    EXPECT_TRUE(b.Tip.X == Extended(100));  // the step does not move the tip
    for (size_t i = 0; i < c.shifts.size(); ++i) {
      const auto& l = r.lines[i + 1];
      EXPECT_NEAR(static_cast<double>(l.x1 - 100), static_cast<double>(c.shifts[i].first * px), 1e-12);
      EXPECT_NEAR(static_cast<double>(l.y1 - 100), static_cast<double>(c.shifts[i].second * py), 1e-12);
      EXPECT_NEAR(static_cast<double>(l.x2 - l.x1), static_cast<double>(b.StepX), 1e-12);
      EXPECT_NEAR(static_cast<double>(l.y2 - l.y1), static_cast<double>(b.StepY), 1e-12);
    }
  }
}

}  // namespace
