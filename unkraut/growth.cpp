// The weed's growth: a stem of straight steps, a branch to the left, more
// stem, a branch to the right and a continuation, each half the size.
#include "pc/crt.h"
#include "pc/runtime.h"
#include "unkraut/unkraut.h"

Extended BranchAngle = 0;
// The extended values nearest to pi/6 and pi/2 (0.523598775598298873 and
// 1.57079632679489662 to 18 digits): with them the main stem's quotient is
// exactly 3 and a left turn followed by a right turn is exactly straight up.
Extended SectorAngle = ExtendedFromBits(0x3FFE, 0x860A91C16B9B2C23u);  // 30 degrees
Extended StartAngle = ExtendedFromBits(0x3FFF, 0xC90FDAA22168C235u);   // straight up
WorldPoint Root = {0, 0};
[[maybe_unused]] const bool kFresh = rt::FreshAtEveryRun(BranchAngle, SectorAngle, StartAngle, Root);

uint8_t SectorOf(Extended Angle) {
  // Truncation toward zero and the truncating remainder: a negative angle
  // lands one sector above its geometric direction.
  const int32_t q = TruncToInt32(Angle / SectorAngle);
  return static_cast<uint8_t>((q + 12) % 12);
}

namespace {

// A copy of the step's line with both ends shifted by (dx, dy).
void ShiftedLine(const Branch& B, Extended dx, Extended dy) {
  WorldLine(B.Tip.X + dx, B.Tip.Y + dy, B.Tip.X + B.StepX + dx, B.Tip.Y + B.StepY + dy);
}

}  // namespace

void DrawStep(Branch& B) {
  B.StepX = Cos(B.Angle) * Extended(StepLength);
  B.StepY = Sin(B.Angle) * Extended(StepLength);
  const uint8_t sector = SectorOf(B.Angle);
  WorldLine(B.Tip.X, B.Tip.Y, B.Tip.X + B.StepX, B.Tip.Y + B.StepY);
  // One or two copies one pixel beside the main line make the stem look thick.
  const Extended px = PixelWidth;
  const Extended py = PixelHeight;
  switch (sector) {
    case 0: case 5: case 6: case 11:
      ShiftedLine(B, 0, py);
      break;
    case 1:
      ShiftedLine(B, px, 0);
      ShiftedLine(B, 0, py);
      break;
    case 2: case 3:
      ShiftedLine(B, px, py);
      ShiftedLine(B, -px, py);
      break;
    case 4:
      ShiftedLine(B, 0, py);
      ShiftedLine(B, -px, 0);
      break;
    case 7:
      ShiftedLine(B, 0, -py);
      ShiftedLine(B, -px, 0);
      break;
    case 8: case 9:
      ShiftedLine(B, px, -py);
      ShiftedLine(B, -px, -py);
      break;
    case 10:
      ShiftedLine(B, px, 0);
      ShiftedLine(B, 0, -py);
      break;
    default:
      break;
  }
  DrawKnot(Knot{B.Tip.X + B.StepX, B.Tip.Y + B.StepY, 4, 13, 14});
}

void GrowStraight(Branch& B, uint8_t Count) {
  for (unsigned step = 1; step <= Count; ++step) {
    DrawStep(B);
    B.Tip.X = B.Tip.X + B.StepX;
    B.Tip.Y = B.Tip.Y + B.StepY;
    WaitStep();
  }
}

void GrowTip(Branch& B) {
  DrawStep(B);
  // The blossom, 7 world units beyond the step's end.
  DrawKnot(Knot{B.Tip.X + B.StepX + 7 * Cos(B.Angle),
                B.Tip.Y + B.StepY + 7 * Sin(B.Angle), 7, 14, 12});
  WaitStep();
}

void Grow(WorldPoint Tip, uint8_t N, Extended Angle) {
  Branch B{Tip, N, Angle, 0, 0};
  if (B.N == 0) {
    GrowTip(B);
    return;
  }
  const uint8_t half = static_cast<uint8_t>(B.N >> 1);
  GrowStraight(B, B.N);
  Grow(B.Tip, half, B.Angle + BranchAngle);  // left branch, grown to its end first
  GrowStraight(B, B.N);
  Grow(B.Tip, half, B.Angle - BranchAngle);  // right branch
  Grow(B.Tip, half, B.Angle);                // straight on, from the same point
}

void WaitStep() {
  if (crt::ReadKey() == 27) rt::Halt(0);
  // One key press grows one step: whatever was typed ahead is dropped.
  while (crt::KeyPressed()) crt::ReadKey();
}
