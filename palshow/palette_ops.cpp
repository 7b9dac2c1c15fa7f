// The palette operations behind the command keys. Every step changes MyPal and
// uploads all 256 registers; the pixels are never touched.
#include <cstring>

#include "palshow/palshow.h"
#include "pc/crt.h"
#include "pc/runtime.h"
#include "shared/video_bios.h"

std::array<uint8_t, 771> MyPal{};
std::array<uint8_t, 771> OrigPal{};
[[maybe_unused]] const bool kFresh = rt::FreshAtEveryRun(MyPal, OrigPal);

namespace {

void Upload(const std::array<uint8_t, 771>& pal) {
  Palette block;
  std::memcpy(block.data(), pal.data(), block.size());
  SetColorBlock(block);
}

// Runs step once, then once more after each key read, until ESC or maxSteps.
template <typename Step>
void StepByStep(uint16_t maxSteps, Step step) {
  uint16_t done = 0;
  for (;;) {
    step();
    ++done;
    uint8_t k = crt::ReadKey();
    if (k == 27 || done == maxSteps) return;
  }
}

// The command codes name colour components: '0', '1', '2' for the swaps,
// 'r', 'g', 'b' and 'j', 'k', 'l' for red, green, blue. The capital letter of
// a command and its Ctrl key run the small letter's step. All in 8-bit
// unsigned arithmetic, as the commands compute them.

// The command of a key, from the table (kPaletteCommands); none for a key
// that is no command.
void RunKey(uint8_t key) {
  if (const PaletteCommand* c = FindPaletteCommand(key)) RunPaletteCommand(*c);
}

// Component of a swap key: '0' red, '1' green, '2' blue.
uint8_t ChangeComponent(uint8_t code) { return static_cast<uint8_t>(code - '0'); }

// Component of a brightness key: 'j' red, 'k' green, 'l' blue.
uint8_t IntensComponent(uint8_t code) { return static_cast<uint8_t>(code - 'j'); }

// Component of a rotation key: 'r' red, 'g' green, 'b' blue (2 minus the
// eighth of the code's distance from 95).
uint8_t RotateComponent(uint8_t code) {
  uint8_t d = static_cast<uint8_t>(code - 95);
  return static_cast<uint8_t>(2 - d / 8);
}

}  // namespace

void UploadMyPal() { Upload(MyPal); }

void RestorePal() {
  Upload(OrigPal);
  std::memcpy(MyPal.data(), OrigPal.data(), 768);
}

void RestorePic() { Upload(OrigPal); }

void steps::RotateOnePal() {
  std::memcpy(&MyPal[768], &MyPal[0], 3);
  std::memmove(&MyPal[0], &MyPal[3], 768);
}

void RotateOnePal() {
  steps::RotateOnePal();
  UploadMyPal();
}

void RotatePal() { RunKey('N'); }

void RotatePalStop() { RunKey('M'); }

void steps::ConfuseOne() {
  MyPal[768] = MyPal[0];
  std::memmove(&MyPal[0], &MyPal[1], 768);
}

void ConfuseOne() {
  steps::ConfuseOne();
  UploadMyPal();
}

void Confuse() { RunKey('C'); }

void ConfuseStop() { RunKey('X'); }

bool steps::Change(uint8_t code) {
  uint8_t b = ChangeComponent(code);
  if (b > 2) return false;  // only '0', '1', '2' name a component
  uint8_t c = static_cast<uint8_t>((b + 1) % 3);
  for (int k = 0; k < 256; ++k) std::swap(MyPal[3 * k + b], MyPal[3 * k + c]);
  return true;
}

void Change(uint8_t code) {
  if (steps::Change(code)) UploadMyPal();
}

bool steps::RotateOneColor(uint8_t code) {
  uint8_t c = RotateComponent(code);
  if (c > 2) return false;  // only 'r', 'g', 'b' name a component
  MyPal[768 + c] = MyPal[c];
  for (int k = 1; k <= 256; ++k) MyPal[3 * (k - 1) + c] = MyPal[3 * k + c];
  return true;
}

void RotateOneColor(uint8_t code) {
  if (steps::RotateOneColor(code)) UploadMyPal();
}

void RotateColor(uint8_t code) { RunKey(code); }

void RotateColorStop(uint8_t code) { RunKey(code); }

namespace {
// One brightness step of a component byte: +1 in 8 bits, above 63 wraps to 0.
void Brighter(uint8_t& v) {
  v = static_cast<uint8_t>(v + 1);
  if (v > 63) v = 0;
}
}  // namespace

bool steps::IntensOneColor(uint8_t code) {
  uint8_t c = IntensComponent(code);
  if (c > 2) return false;  // only 'j', 'k', 'l' name a component
  for (int k = 0; k < 256; ++k) Brighter(MyPal[3 * k + c]);
  return true;
}

void IntensOneColor(uint8_t code) {
  if (steps::IntensOneColor(code)) UploadMyPal();
}

void IntensColor(uint8_t code) { RunKey(code); }

void IntensColorStop(uint8_t code) { RunKey(code); }

void steps::IntensOnePal() {
  for (int i = 0; i < 768; ++i) Brighter(MyPal[i]);
}

void IntensOnePal() {
  steps::IntensOnePal();
  UploadMyPal();
}

void IntensPal() { RunKey('I'); }

void IntensPalStop() { RunKey(9); }

void steps::Run(uint8_t step) {
  switch (step) {
    case 'n': RotateOnePal(); break;
    case 'c': ConfuseOne(); break;
    case '0': case '1': case '2': Change(step); break;
    case 'r': case 'g': case 'b': RotateOneColor(step); break;
    case 'j': case 'k': case 'l': IntensOneColor(step); break;
    case 'i': IntensOnePal(); break;
    default: break;
  }
}

namespace {

using enum CommandForm;

// The capital letter of a command runs its small letter's step the whole
// count at once (capital + 32), its Ctrl key step by step (Ctrl-R, 18: 'r').
constexpr PaletteCommand kPaletteCommands[] = {
    {'n', 'n', 1, kOnce},  {'N', 'n', 256, kAll}, {'M', 'n', 256, kStepByStep},
    {'c', 'c', 1, kOnce},  {'C', 'c', 768, kAll}, {'X', 'c', 768, kStepByStep},
    {'0', '0', 1, kOnce},  {'1', '1', 1, kOnce},  {'2', '2', 1, kOnce},
    {'r', 'r', 1, kOnce},  {'g', 'g', 1, kOnce},  {'b', 'b', 1, kOnce},
    {'R', 'r', 256, kAll}, {'G', 'g', 256, kAll}, {'B', 'b', 256, kAll},
    {18, 'r', 256, kStepByStep}, {7, 'g', 256, kStepByStep}, {2, 'b', 256, kStepByStep},
    {'j', 'j', 1, kOnce},  {'k', 'k', 1, kOnce},  {'l', 'l', 1, kOnce},
    {'J', 'j', 64, kAll},  {'K', 'k', 64, kAll},  {'L', 'l', 64, kAll},
    {10, 'j', 64, kStepByStep}, {11, 'k', 64, kStepByStep}, {12, 'l', 64, kStepByStep},
    {'i', 'i', 1, kOnce},  {'I', 'i', 64, kAll},  {9, 'i', 64, kStepByStep},
};

}  // namespace

const PaletteCommand* FindPaletteCommand(uint8_t key) {
  for (const PaletteCommand& c : kPaletteCommands)
    if (c.key == key) return &c;
  return nullptr;
}

void RunPaletteCommand(const PaletteCommand& command) {
  auto step = [&command] {
    steps::Run(command.step);
    UploadMyPal();
  };
  if (command.form == kStepByStep) {
    StepByStep(command.count, step);
    return;
  }
  for (uint16_t i = 0; i < command.count; ++i) step();
}
