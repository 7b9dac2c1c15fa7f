// Opening and closing the graphics screen for the vector-graphics programs.
// OpenGraphics puts GraphicsExit at the head of the exit chain, registers the
// driver (and for the emblem the stroked title font) from images held in the
// program, switches to the auto-detected mode and reads the screen values.
// A failing step writes one console line and ends the program (codes 1, 2).
#pragma once
#include <cstdint>

#include "pc/extended.h"

// Screen values left by the variant without arguments (the ring emblem).
extern int16_t TitleFont;         // font number of the stroked font "BOLD"
extern int16_t MaxX;              // largest pixel column
extern int16_t MaxY;              // largest pixel row
extern Extended AspectFactor;     // Yasp / Xasp

// The exit handler that was at the head of the chain before OpenGraphics.
extern void (*SavedExit)();

// Emblem variant: font, driver, graphics mode; fills the four globals above.
void OpenGraphics();

// World-window variant: no font step; after the common steps hands the world
// rectangle and the (local) screen values to setWorldWindow, which keeps what
// it needs.
using WorldWindowHook = void (*)(Extended x1, Extended y1, Extended x2, Extended y2, int16_t maxX, int16_t maxY,
                                 Extended aspectFactor);
void OpenGraphics(Extended x1, Extended y1, Extended x2, Extended y2,
                  WorldWindowHook setWorldWindow);

// Exit handler: closes graphics, then gives the chain back to SavedExit.
void GraphicsExit();

// The images handed to the registration routines (the program's own data).
extern const unsigned char* BOLDfont;
extern const unsigned char* GRAPHmist;
