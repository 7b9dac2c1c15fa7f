// What the window says of itself: its title, the pace its keys step
// through, the size it opens at, and the list of keys Ctrl+F1 shows. Pure
// functions, so that they can be checked without a display.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/config.h"
#include "pc/monitor.h"

namespace pc {

// The pace as PC_SPEED names it: "max", "pentium", "486", "386".
const char* PaceName(Speed speed);
// One step faster (steps > 0) or slower (< 0) through 386, 486, pentium,
// max; the ends stay where they are.
Speed StepPace(Speed speed, int steps);

struct TitleParts {
  std::string program;
  Speed pace = Speed::Max;
  bool paused = false;
  std::string recording;  // the video being recorded, or empty
  std::string message;    // shown for a moment, or empty
};
// "fraktal - pace 486 - paused (a key goes on) - recording v.webm - saved s.png"
std::string WindowTitle(const TitleParts& parts);

// The size the window opens at, in the desktop's usable area (usableW x
// usableH; 0 x 0 when it is not known). Sharp and smooth: 1024 x 768, less
// on a small desktop. Pixel and crt: the smallest whole multiple of the
// start screen's 4:3 picture (text mode, 720 x 540) at which they show
// (pixel's whole factors, text mode 3 x 4; crt's scanlines in full, 2.5
// window rows a screen row) that fits the area; where none fits, 1024 x 768
// as for sharp, and note says why in a line for the title.
struct OpeningSize {
  int w = 0, h = 0;
  std::string note;  // empty unless the size fell back
};
OpeningSize ChooseOpeningSize(Scale scale, int usableW, int usableH);

// The lines of one section of a program's help text (the lines after
// "heading:" up to the next heading), without their first two blanks.
std::vector<std::string> HelpSection(const std::string& help, const std::string& heading);

// What Ctrl+F1 shows over the monitor: the program's keys (its help's
// "Keys:" section, where it has one) and the window's own.
std::vector<std::string> KeysOverlay(const std::string& program, const std::string& help);

// Draws lines (UTF-8, shown in code page 437) over the picture in out (w x
// h pixels of 0x00RRGGBB, pitch pixels a row): the picture dimmed to a
// quarter, the text in the 8 x 16 font at the largest whole size that fits,
// centred on a dark panel; what does not fit a small window is cut off.
void DrawOverlay(const std::vector<std::string>& lines, int w, int h, uint32_t* out, size_t pitch);

}  // namespace pc
