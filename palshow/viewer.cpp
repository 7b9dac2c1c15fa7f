// The viewer's spine: help screen, loading and drawing, the command loop.
#include <cstring>

#include "palshow/palshow.h"
#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/runtime.h"
#include "shared/picture_files.h"
#include "shared/video_bios.h"

std::string PicName = kPictureFileName;
uint8_t Key = 0;
[[maybe_unused]] const bool kFresh = rt::FreshAtEveryRun(PicName, Key);

// The arrow of the help rows: a double bar and a right-pointing triangle.
#define ARROW "\xCD\x10"

void ShowHelp() {
  crt::TextAttr = 30;
  crt::ClrScr();
  // The trailing line feed steps down without going left, so row 2 stays empty.
  crt::WriteLn("Shows $38-Pic \"C:\\X\" or Paramstr; THEN type\n", 59);
  crt::WriteLn("     ESC:halt" ARROW "                   Abbruch, Ende Programmlauf");
  crt::Write("     '#':AlterOnePal" ARROW);
  crt::WriteLn("            alternate Pal (Input #,R,G,B <return>)");
  crt::WriteLn("     '@':RestorePal" ARROW "             Paletten UND Bild -> Original");
  crt::WriteLn("     'P':RestorePic" ARROW "             NUR Bild -> Original, MyPal bleibt");
  crt::WriteLn("     'p':SetColorBlock(MyPal)" ARROW "   Bild -> Bild mit aktuellem MyPal");
  crt::WriteLn("     'n':RotateOnePal" ARROW "           Pal(#) -> Pal(#-1), #=1..256, 1 Mal");
  crt::WriteLn("     'N':RotatePal" ARROW "              RotateOnePal, 256 Mal");
  crt::WriteLn("     'M':RotatePalStop" ARROW "          RotatePal, weiter mit <key> oder <ESC>");
  crt::Write("     'c':ConfuseOne" ARROW);
  crt::WriteLn("             Pal(0,1)->Pal(0,0)..Pal(256,0)->Pal(255,2)");
  crt::WriteLn("     'C':Confuse" ARROW "                ConfuseOne 256*3 Mal");
  crt::Write("     'X':ConfuseStop" ARROW);
  crt::WriteLn("            ConfuseOne , weiter mit <key> oder <ESC>");
  crt::Write("'0'..'2':Change(ch)" ARROW);
  crt::WriteLn("             Pal(#,0)->Pal(#,1)->Pal(#,2)->Pal(#,0)");
  crt::WriteLn("'r','g','b':RotateOneColor(ch)" ARROW "  1 Farbe:Pal(#)->Pal(#-1), 1 Mal");
  crt::WriteLn("'R','G','B':RotateColor(ch)" ARROW "     RotateOneColor, 256 Mal");
  crt::Write("^r, ^g, ^b :RotateColorStop(ch)" ARROW);
  crt::WriteLn(" RotateColor , weiter mit <key> oder <ESC>");
  crt::WriteLn("'j','k','l':IntensOneColor(ch)" ARROW "  fb=(fb+1) mod 64, 1 Mal");
  crt::WriteLn("'J','K','L':IntensColor(ch)" ARROW "     IntensOneColor, 64 Mal");
  crt::Write("^j, ^k, ^l :IntensColorStop(ch)" ARROW);
  crt::WriteLn(" IntensColor , weiter mit <key> oder <ESC>");
  crt::WriteLn("     'i':IntensOnePal" ARROW "           alle 3 Farben:fb=(fb+1) mod 64, 1 Mal");
  crt::WriteLn("     'I':IntensPal" ARROW "              IntensOnePal, 64 Mal");
  crt::WriteLn("     ^i :IntensPalStop" ARROW "          IntensPal , weiter mit <key> oder <ESC>");
  // Blanks fill row 24; the line feed puts the prompt on row 25, column 26.
  crt::Write("\n<key> or <ESC>  ", 42);
}

#undef ARROW

void LoadPicture() {
  SetVideoMode(0x38);
  dos::File f;
  dos::Assign(f, PicName);
  dos::Reset(f, kRecordSize);
  uint16_t got = 0;
  // The palette first, shown before any pixel so the picture grows in its colours.
  dos::BlockRead(f, MyPal.data(), 1, got);
  UploadMyPal();
  for (uint16_t x = 0; x < kColumns; ++x) {
    dos::BlockRead(f, OrigPal.data(), 1, got);
    for (uint16_t y = 0; y < kRows; ++y) WritePixel(x, y, OrigPal[y]);
  }
  dos::Close(f);
}

void EndSignal() {
  crt::Sound(300);
  crt::Delay(1200);
  crt::Sound(500);
  crt::Delay(1200);
  crt::NoSound();
}

void RunCommand(uint8_t code) {
  switch (code) {
    case '@': RestorePal(); break;
    case 'P': RestorePic(); break;
    case 'p': UploadMyPal(); break;
    case '#': AlterOnePal(); break;
    default:
      // The palette commands, from their table; ESC and unbound codes run nothing.
      if (const PaletteCommand* command = FindPaletteCommand(code)) RunPaletteCommand(*command);
      break;
  }
}

void CommandLoop() {
  do {
    Key = crt::ReadKey();
    // Keys typed ahead beyond the first, and second codes, are dropped.
    while (crt::KeyPressed()) crt::ReadKey();
    RunCommand(Key);
  } while (Key != 27);
}

void ProgramMain() {
  ShowHelp();
  if (crt::ReadKey() == 27) rt::Halt(0);
  if (rt::ParamCount() >= 1) PicName = rt::ParamStr(1).substr(0, 255);
  LoadPicture();
  EndSignal();
  std::memcpy(OrigPal.data(), MyPal.data(), 768);
  CommandLoop();
  SetVideoMode(3);
}
