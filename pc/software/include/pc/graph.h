// The vector graphics library: one drawing state over the 16-colour screen
// of the stand-in PC. Driver and stroked font come as images held in memory.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace graph {

// Error codes of GraphResult and InitGraph.
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grFileNotFound = -3;
constexpr int grInvalidDriver = -4;
constexpr int grNoLoadMem = -5;
constexpr int grNoScanMem = -6;
constexpr int grNoFloodMem = -7;
constexpr int grFontNotFound = -8;
constexpr int grNoFontMem = -9;
constexpr int grInvalidMode = -10;
constexpr int grError = -11;
constexpr int grIOerror = -12;
constexpr int grInvalidFont = -13;
constexpr int grInvalidFontNum = -14;

constexpr int Detect = 0;
constexpr int EmptyFill = 0;
constexpr int SolidFill = 1;
constexpr int DefaultFont = 0;
constexpr int HorizDir = 0;
constexpr int VertDir = 1;
constexpr int LeftText = 0, CenterText = 1, RightText = 2;  // horizontal justification
constexpr int BottomText = 0, TopText = 2;                  // vertical (1: centre)
constexpr int kMaxFonts = 10;  // font numbers 1..10 for stroked fonts
// Detected drivers and modes (GraphDriver, GraphMode after InitGraph).
constexpr int EGA = 3, VGA = 9;
constexpr int EGALo = 0, EGAHi = 1;
constexpr int VGALo = 0, VGAMed = 1, VGAHi = 2;

struct PointType {
  int16_t X, Y;
};

int RegisterBGIdriver(const void* image);  // >= 0: driver number; < 0: error code
int RegisterBGIfont(const void* image);    // >= 0: font number; < 0: error code
void InitGraph(int16_t& graphDriver, int16_t& graphMode, const std::string& driverPath);
int GraphResult();  // the last error, 0 for none; reading it resets it
std::string GraphErrorMsg(int code);
void CloseGraph();

int GetMaxX();
int GetMaxY();
void GetAspectRatio(uint16_t& xasp, uint16_t& yasp);

void Line(int x1, int y1, int x2, int y2);
void Circle(int x, int y, uint16_t radius);
void Arc(int x, int y, int startAngle, int endAngle, uint16_t radius);
void FillPoly(int numPoints, const PointType* points);
void FloodFill(int x, int y, int border);
void FillEllipse(int x, int y, uint16_t xRadius, uint16_t yRadius);

void SetColor(int colour);
int GetColor();
void SetFillStyle(int pattern, int colour);
void SetTextStyle(int font, int direction, int charSize);
void OutText(std::string_view text);
void OutTextXY(int x, int y, std::string_view text);
void ClearDevice();

// Queries beyond the programs' needs, handy for layout and tests.
int GetX();
int GetY();
void MoveTo(int x, int y);
int GetPixel(int x, int y);
void PutPixel(int x, int y, int colour);
int TextWidth(std::string_view text);
int TextHeight(std::string_view text);
void SetTextJustify(int horiz, int vert);

// The images this library knows how to load: the EGA/VGA driver and the
// stroked font "BOLD". Programs hold them as their own data.
extern const unsigned char EgaVgaDriverImage[];
extern const unsigned char BoldFontImage[];

}  // namespace graph
