// The weed grower: title screen, world window, and a weed that grows
// recursively, one step per key, in five periods of doubling size.
#pragma once
#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the weed computes in x87 80-bit extended precision");

// ---- world window and drawing primitives ----

struct WorldPoint {
  long double X;
  long double Y;
};

struct Knot {
  long double X;  // world centre
  long double Y;
  int16_t Radius;  // x-radius of the outer ellipse, in pixels
  int16_t InnerColor;
  int16_t OuterColor;
};

// Set once by SetWorldWindow, read by the conversions and the growth.
extern long double XScale;       // pixel columns per world unit (positive)
extern long double YScale;       // pixel rows per world unit (negative: y grows upward)
extern long double XOffset;      // pixel column of world x = 0
extern long double YOffset;      // pixel row of world y = 0
extern long double PixelWidth;   // world width of one pixel column
extern long double PixelHeight;  // world height of one pixel row

// Maps the world rectangle (x1, y1)-(x2, y2) onto the screen 0..maxX x 0..maxY,
// one world unit equally long across and up, centred where there is room.
void SetWorldWindow(long double x1, long double y1, long double x2, long double y2,
                    int16_t maxX, int16_t maxY, long double aspectFactor);
int16_t ScreenX(long double x);  // half up, truncation toward zero
int16_t ScreenY(long double y);  // nearest, ties to even
void WorldLine(long double x1, long double y1, long double x2, long double y2);
void DrawKnot(Knot K);

// ---- recursive growth ----

constexpr float StepLength = 15.0f;
extern long double BranchAngle;
extern long double SectorAngle;
extern long double StartAngle;
extern WorldPoint Root;

// The state of one activation of Grow.
struct Branch {
  WorldPoint Tip;
  uint8_t N;
  long double Angle;
  long double StepX;
  long double StepY;
};

// What a growth step draws with and how it waits; the defaults are WorldLine,
// DrawKnot and WaitStep. Tests put recorders here to follow the growth.
extern void (*StepLine)(long double x1, long double y1, long double x2, long double y2);
extern void (*StepKnot)(Knot K);
extern void (*StepWait)();

void Grow(WorldPoint Tip, uint8_t N, long double Angle);
void GrowStraight(Branch& B, uint8_t Count);
void GrowTip(Branch& B);
void DrawStep(Branch& B);
uint8_t SectorOf(long double Angle);  // the 30-degree direction sector of DrawStep
void WaitStep();

// ---- program flow ----

extern uint8_t Year;
void ShowTitle();
void WaitAndClear();
void ShowTooBig();
void ProgramMain();
