// The weed grower: title screen, world window, and a weed that grows
// recursively, one step per key, in five periods of doubling size.
#pragma once
#include <cstdint>

#include "pc/extended.h"

// ---- world window and drawing primitives ----

struct WorldPoint {
  Extended X;
  Extended Y;
};

struct Knot {
  Extended X;  // world centre
  Extended Y;
  int16_t Radius;  // x-radius of the outer ellipse, in pixels
  int16_t InnerColor;
  int16_t OuterColor;
};

// Set once by SetWorldWindow, read by the conversions and the growth.
extern Extended XScale;       // pixel columns per world unit (positive)
extern Extended YScale;       // pixel rows per world unit (negative: y grows upward)
extern Extended XOffset;      // pixel column of world x = 0
extern Extended YOffset;      // pixel row of world y = 0
extern Extended PixelWidth;   // world width of one pixel column
extern Extended PixelHeight;  // world height of one pixel row

// Maps the world rectangle (x1, y1)-(x2, y2) onto the screen 0..maxX x 0..maxY,
// one world unit equally long across and up, centred where there is room.
void SetWorldWindow(Extended x1, Extended y1, Extended x2, Extended y2,
                    int16_t maxX, int16_t maxY, Extended aspectFactor);
int16_t ScreenX(Extended x);  // half up, truncation toward zero
int16_t ScreenY(Extended y);  // nearest, ties to even
void WorldLine(Extended x1, Extended y1, Extended x2, Extended y2);
void DrawKnot(Knot K);

// ---- recursive growth ----

constexpr float StepLength = 15.0f;
extern Extended BranchAngle;
constexpr Extended kNineTenths = ExtendedFromBits(0x3FFE, 0xE666666666666666u);  // nearest 0.9
extern Extended SectorAngle;
extern Extended StartAngle;
extern WorldPoint Root;

// The state of one activation of Grow.
struct Branch {
  WorldPoint Tip;
  uint8_t N;
  Extended Angle;
  Extended StepX;
  Extended StepY;
};

void Grow(WorldPoint Tip, uint8_t N, Extended Angle);
void GrowStraight(Branch& B, uint8_t Count);
void GrowTip(Branch& B);
void DrawStep(Branch& B);
uint8_t SectorOf(Extended Angle);  // the 30-degree direction sector of DrawStep
void WaitStep();

// ---- program flow ----

extern uint8_t Year;
void ShowTitle();
void WaitAndClear();
void ShowTooBig();
void ProgramMain();
