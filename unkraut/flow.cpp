// Main line: title screen, graphics start-up, five periods of growth.
#include "pc/crt.h"
#include "pc/graph.h"
#include "pc/runtime.h"
#include "shared/graphics_startup.h"
#include "unkraut/unkraut.h"

uint8_t Year = 0;
[[maybe_unused]] const bool kFresh = rt::FreshAtEveryRun(Year);

void WaitAndClear() {
  WaitStep();
  crt::ClrScr();
}

void ShowTitle() {
  crt::TextAttr = 30;
  crt::ClrScr();
  crt::GotoXY(1, 5);
  crt::WriteLn("Das Wachstum rekursiven Unkrauts ", 55);
  BranchAngle = kNineTenths;
  crt::Window(10, 7, 70, 24);
  crt::TextAttr = 49;
  crt::ClrScr();
  crt::GotoXY(1, 2);
  // Each instruction line is followed by a line feed and a line end, which
  // leaves an empty row below it.
  crt::Write("<ESC> ---> Programmabbruch ", 46);
  crt::WriteLn("\n");
  crt::Write("Achtung : starke Zeitlupe ", 45);
  crt::WriteLn("\n");
  crt::Write("Jeden Wachstumsschritt mit \"Taste\" belohnen, ", 53);
  crt::WriteLn("\n");
  crt::Write("das Ende einer Periode zus" "\x84" "tzlich mit <return> ", 59);
  crt::WriteLn("\n");
  crt::Write("jetzt bitte  \"Taste\" ", 59);
  Root = WorldPoint{0, 0};
  WaitAndClear();
  OpenGraphics(-250, 0, 250, 480, &SetWorldWindow);
  graph::SetColor(10);
}

void ShowTooBig() {
  graph::OutTextXY(370, 270, "das U N K R A U T W A C H S T U M ");
  graph::OutTextXY(370, 285, "ist auf diesem Schirm zu gross, ");
  graph::OutTextXY(370, 300, "Unkraut mit <return> vernichten ");
}

void ProgramMain() {
  ShowTitle();
  for (Year = 0; Year <= 4; ++Year) {
    Grow(Root, static_cast<uint8_t>((1u << Year) >> 1), StartAngle);
    // The current position is (0, 0) here in every period.
    graph::OutText("Wachstumsende in diesem Jahr");
    if (Year == 4) ShowTooBig();
    while (crt::ReadKey() != 13) {
    }
    graph::ClearDevice();
  }
  rt::Halt(0);
}
