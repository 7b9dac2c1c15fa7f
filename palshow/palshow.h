// palshow: shows a 1024 x 768 picture file in mode 38h in its own palette and
// recolours it from the keyboard. Program state and procedures.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The working palette: entries 0..255 go to the colour registers, entry 256 is
// the spare slot of the rotations. Entry k, component c is byte 3k + c.
extern std::array<uint8_t, 771> MyPal;
// The file's palette, saved after drawing; while drawing, its first 768 bytes
// are the column buffer.
extern std::array<uint8_t, 771> OrigPal;
// The picture file to show: "c:\X" unless the command line names one.
extern std::string PicName;
// The command key of the command loop.
extern uint8_t Key;

// Viewer flow
void ShowHelp();
void LoadPicture();
void EndSignal();
void RunCommand(uint8_t code);
void CommandLoop();
void ProgramMain();

// Palette operations
void UploadMyPal();
void RestorePal();
void RestorePic();
void RotateOnePal();
void RotatePal();
void RotatePalStop();
void ConfuseOne();
void Confuse();
void ConfuseStop();
void Change(uint8_t code);
void RotateOneColor(uint8_t code);
void RotateColor(uint8_t code);
void RotateColorStop(uint8_t code);
void IntensOneColor(uint8_t code);
void IntensColor(uint8_t code);
void IntensColorStop(uint8_t code);
void IntensOnePal();
void IntensPal();
void IntensPalStop();

// What each single step does to MyPal, without its upload (the steps above
// are these followed by UploadMyPal). The ones taking a key code return false,
// changing nothing, for a code that names no component.
namespace steps {
void RotateOnePal();
void ConfuseOne();
bool Change(uint8_t code);
bool RotateOneColor(uint8_t code);
bool IntensOneColor(uint8_t code);
void IntensOnePal();
// The single step of a step key (n, c, 0 1 2, r g b, j k l, i).
void Run(uint8_t step);
}  // namespace steps

// The palette commands, one row each: the key, the single step it runs
// (steps::Run), how many steps, and their form: once, the whole count at
// once, or step by step (one step, then one more after each key, until ESC
// or the count). Each step is uploaded. The command loop and quarvel's
// palette sequences both take their keys from here.
enum class CommandForm { kOnce, kAll, kStepByStep };
struct PaletteCommand {
  uint8_t key;
  uint8_t step;
  uint16_t count;
  CommandForm form;
};
const PaletteCommand* FindPaletteCommand(uint8_t key);  // null for a key that is none
void RunPaletteCommand(const PaletteCommand& command);

// Palette entry editor
// The number rule of the editor: leading blanks, optional sign, decimal digits
// or '$' and hex digits, nothing after. True and the 32-bit value on success.
bool ConvertNumber(std::string_view text, int32_t& value);
uint8_t ReadNumber();
void AlterOnePal();
