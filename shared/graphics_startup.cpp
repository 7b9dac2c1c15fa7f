// Opening and closing the graphics screen for the vector-graphics programs.
#include "shared/graphics_startup.h"

#include "pc/crt.h"
#include "pc/graph.h"
#include "pc/runtime.h"

int16_t TitleFont = 0;
int16_t MaxX = 0;
int16_t MaxY = 0;
Extended AspectFactor = 1;
void (*SavedExit)() = nullptr;
[[maybe_unused]] const bool kFresh = rt::FreshAtEveryRun(TitleFont, MaxX, MaxY, AspectFactor, SavedExit);

const unsigned char* BOLDfont = graph::BoldFontImage;
const unsigned char* GRAPHmist = graph::EgaVgaDriverImage;

namespace {

// Yasp / Xasp, both widened as unsigned values before the division.
Extended AspectOf(uint16_t xasp, uint16_t yasp) {
  return Extended(static_cast<int32_t>(static_cast<uint32_t>(yasp))) /
         Extended(static_cast<int32_t>(static_cast<uint32_t>(xasp)));
}

// A registration failed: clear the console, beep, name the step, exit code 1.
[[noreturn]] void RegistrationFailed(const char* prefix) {
  crt::ClrScr();
  crt::Write("\a\n");
  crt::Write(prefix);
  crt::Write(graph::GraphErrorMsg(graph::GraphResult()));
  crt::WriteLn();
  rt::Halt(1);
}

void InstallExit() {
  SavedExit = rt::ExitProc;
  rt::ExitProc = GraphicsExit;
}

void RegisterDriver() {
  if (graph::RegisterBGIdriver(GRAPHmist) < 0) RegistrationFailed("RegisterBGIdriver(@GRAPHmist) => ");
}

void StartGraphics() {
  int16_t graphDriver = graph::Detect;
  int16_t graphMode = 0;
  graph::InitGraph(graphDriver, graphMode, "");
  if (graph::GraphResult() != graph::grOk) {
    crt::Write("Grafik-Initialisierungsfehler: ");
    crt::Write(graph::GraphErrorMsg(graphDriver));
    crt::WriteLn();
    rt::Halt(2);
  }
}

}  // namespace

void GraphicsExit() {
  graph::CloseGraph();
  rt::ExitProc = SavedExit;
}

void OpenGraphics() {
  InstallExit();
  int font = graph::RegisterBGIfont(BOLDfont);
  TitleFont = static_cast<int16_t>(font);
  if (font < 0) RegistrationFailed("RegisterBGIfont(@BOLDfont) => ");
  RegisterDriver();
  StartGraphics();
  uint16_t xasp, yasp;
  graph::GetAspectRatio(xasp, yasp);
  AspectFactor = AspectOf(xasp, yasp);
  MaxX = static_cast<int16_t>(graph::GetMaxX());
  MaxY = static_cast<int16_t>(graph::GetMaxY());
}

void OpenGraphics(Extended x1, Extended y1, Extended x2, Extended y2,
                  WorldWindowHook setWorldWindow) {
  InstallExit();
  RegisterDriver();
  StartGraphics();
  int16_t maxX = static_cast<int16_t>(graph::GetMaxX());
  int16_t maxY = static_cast<int16_t>(graph::GetMaxY());
  uint16_t xasp, yasp;
  graph::GetAspectRatio(xasp, yasp);
  Extended aspectFactor = AspectOf(xasp, yasp);
  if (setWorldWindow) setWorldWindow(x1, y1, x2, y2, maxX, maxY, aspectFactor);
}
