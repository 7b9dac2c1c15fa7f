// The palette operations behind the command keys. Every step changes MyPal and
// uploads all 256 registers; the pixels are never touched.
#include <cstring>

#include "palshow/palshow.h"
#include "pc/crt.h"
#include "shared/video_bios.h"

std::array<uint8_t, 771> MyPal{};
std::array<uint8_t, 771> OrigPal{};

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

// The small letter of a capital command letter ('R' gives 'r').
uint8_t SmallLetterOf(uint8_t capital) { return static_cast<uint8_t>(capital + ('r' - 'R')); }

// The letter of a Ctrl key's code (Ctrl-R, 18, gives 'r').
uint8_t LetterOfCtrl(uint8_t ctrl) { return static_cast<uint8_t>(ctrl + ('r' - 18)); }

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

void RotatePal() {
  for (uint16_t i = 0; i < 256; ++i) RotateOnePal();
}

void RotatePalStop() { StepByStep(256, RotateOnePal); }

void steps::ConfuseOne() {
  MyPal[768] = MyPal[0];
  std::memmove(&MyPal[0], &MyPal[1], 768);
}

void ConfuseOne() {
  steps::ConfuseOne();
  UploadMyPal();
}

void Confuse() {
  for (uint16_t i = 0; i < 768; ++i) ConfuseOne();
}

void ConfuseStop() { StepByStep(768, ConfuseOne); }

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

void RotateColor(uint8_t code) {
  for (uint16_t i = 0; i < 256; ++i) RotateOneColor(SmallLetterOf(code));
}

void RotateColorStop(uint8_t code) {
  StepByStep(256, [code] { RotateOneColor(LetterOfCtrl(code)); });
}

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

void IntensColor(uint8_t code) {
  for (uint16_t i = 0; i < 64; ++i) IntensOneColor(SmallLetterOf(code));
}

void IntensColorStop(uint8_t code) {
  StepByStep(64, [code] { IntensOneColor(LetterOfCtrl(code)); });
}

void steps::IntensOnePal() {
  for (int i = 0; i < 768; ++i) Brighter(MyPal[i]);
}

void IntensOnePal() {
  steps::IntensOnePal();
  UploadMyPal();
}

void IntensPal() {
  for (uint16_t i = 0; i < 64; ++i) IntensOnePal();
}

void IntensPalStop() { StepByStep(64, IntensOnePal); }
