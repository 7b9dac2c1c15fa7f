// Clock counts of the three processors, and the routines of the PC's own
// services. Where a manual gives a range, the middle of it is taken (the
// operands here are full 64-bit mantissas, never the short cases). The
// display memory's bus decides its accesses: a 16-bit ISA card beside the
// 386 (about 720 ns a byte: six cycles of the 8.33 MHz bus), a VESA local
// bus card beside the 486 and a PCI card beside the Pentium (about 120 ns:
// four cycles of the 33 MHz bus). docs/speed.md names the sources.
#include "pc/processor.h"

namespace pc {

namespace {

constexpr int N = static_cast<int>(Op::kCount);

struct Row {
  Op op;
  uint16_t i386, i486, pentium;
};

// Every instruction class once, in the order of Op.
constexpr Row kTable[] = {
    {Op::FldM80, 44, 6, 3},
    {Op::FstpM80, 53, 6, 3},
    {Op::FildM16, 63, 15, 3},
    {Op::FistpM32, 86, 31, 6},
    {Op::FmulSt, 52, 16, 3},
    {Op::FmulM32, 31, 11, 3},
    {Op::FaddSt, 27, 14, 3},
    {Op::FsubSt, 30, 14, 3},
    {Op::FdivSt, 90, 73, 39},
    {Op::Fcompp, 26, 5, 4},
    {Op::FstswAx, 13, 3, 2},
    {Op::Fldcw, 19, 4, 8},
    {Op::Fstcw, 15, 3, 2},
    {Op::Sahf, 3, 2, 2},
    {Op::MovRegMem, 4, 1, 1},
    {Op::MovMemReg, 2, 1, 1},
    {Op::MovRegReg, 2, 1, 1},
    {Op::AluRegMem, 6, 2, 2},
    {Op::AluRegReg, 2, 1, 1},
    {Op::ShiftReg, 3, 2, 1},
    {Op::IncMem, 6, 3, 3},
    {Op::JccTaken, 10, 3, 1},
    {Op::JccNotTaken, 3, 1, 1},
    {Op::Jmp, 10, 3, 1},
    {Op::CallNear, 10, 3, 1},
    {Op::RetNear, 13, 5, 2},
    {Op::CallFar, 20, 18, 4},
    {Op::RetFar, 21, 13, 4},
    {Op::Push, 2, 1, 1},
    {Op::Pop, 4, 1, 1},
    {Op::IntN, 37, 30, 16},
    {Op::Iret, 22, 15, 8},
    {Op::OutDx, 11, 16, 12},
    {Op::VideoRead, 24, 8, 11},
    {Op::VideoWrite, 24, 8, 11},
};
static_assert(sizeof kTable / sizeof kTable[0] == N, "one row per instruction class");

constexpr bool InOrder() {
  for (int i = 0; i < N; ++i)
    if (static_cast<int>(kTable[i].op) != i) return false;
  return true;
}
static_assert(InOrder(), "the rows follow Op");

constexpr Processor Make(const char* name, uint32_t kHz, uint16_t Row::*column) {
  Processor p{name, kHz, {}};
  for (int i = 0; i < N; ++i) p.cycles[i] = kTable[i].*column;
  return p;
}

constexpr Processor k386 = Make("386DX-33 with a 387", 33333, &Row::i386);
constexpr Processor k486 = Make("486DX2-66", 66667, &Row::i486);
constexpr Processor kPentium = Make("Pentium 90", 90000, &Row::pentium);

}  // namespace

const Processor* ProcessorOf(Speed speed) {
  switch (speed) {
    case Speed::I386: return &k386;
    case Speed::I486: return &k486;
    case Speed::Pentium: return &kPentium;
    case Speed::Max: break;
  }
  return nullptr;
}

uint64_t Cycles(Speed speed, Routine routine) {
  const Processor* p = ProcessorOf(speed);
  if (!p) return 0;
  uint64_t sum = 0;
  for (const OpCount& c : routine) sum += uint64_t{p->cycles[static_cast<int>(c.op)]} * c.times;
  return sum;
}

uint64_t Nanoseconds(Speed speed, uint64_t cycles) {
  const Processor* p = ProcessorOf(speed);
  return p ? cycles * 1'000'000 / p->kHz : 0;
}

namespace routines {

const Routine kBiosWritePixel = {
    {Op::IntN, 1}, {Op::Iret, 1},
    // the function number's dispatch, the registers saved and restored
    {Op::AluRegReg, 2}, {Op::JccNotTaken, 2}, {Op::JccTaken, 1}, {Op::Push, 4}, {Op::Pop, 4},
    // the address: bank = row >> 6, offset from the rest; the bank compared
    {Op::MovRegReg, 5}, {Op::ShiftReg, 3}, {Op::AluRegReg, 4}, {Op::MovRegMem, 1}, {Op::AluRegMem, 1},
    {Op::JccNotTaken, 1},
    {Op::VideoWrite, 1},
};

const Routine kBiosBankSwitch = {{Op::MovRegReg, 3}, {Op::OutDx, 2}, {Op::MovMemReg, 1}, {Op::JccTaken, 1}};

const Routine kKeyPressed = {
    // the console library: a second code held? then the BIOS asked
    {Op::CallFar, 1}, {Op::RetFar, 1}, {Op::AluRegMem, 1}, {Op::JccNotTaken, 1}, {Op::MovRegReg, 3},
    {Op::IntN, 1}, {Op::Iret, 1},
    // the BIOS: the buffer's head and tail compared
    {Op::Push, 2}, {Op::Pop, 2}, {Op::MovRegMem, 2}, {Op::AluRegReg, 2}, {Op::JccNotTaken, 2},
    {Op::JccTaken, 1},
};

const Routine kDosCall = {
    // the run time: the record count into bytes, the registers, the call
    {Op::CallFar, 1}, {Op::RetFar, 1}, {Op::Push, 6}, {Op::Pop, 6}, {Op::MovRegMem, 8}, {Op::MovRegReg, 6},
    {Op::AluRegReg, 4}, {Op::JccNotTaken, 4}, {Op::IntN, 1}, {Op::Iret, 1},
    // DOS: the dispatch, the handle's file table entry, the checks, the
    // buffer found, the position and size updated (some 300 instructions)
    {Op::MovRegMem, 60}, {Op::MovMemReg, 30}, {Op::MovRegReg, 40}, {Op::AluRegReg, 50}, {Op::AluRegMem, 20},
    {Op::JccNotTaken, 40}, {Op::JccTaken, 20}, {Op::CallNear, 12}, {Op::RetNear, 12}, {Op::Push, 25},
    {Op::Pop, 25},
};

const Routine kDosByte = {{Op::MovRegMem, 1}, {Op::MovMemReg, 1}, {Op::AluRegReg, 1}};

const Routine kGraphPixel = {
    // the library's call and its clipping
    {Op::CallFar, 1}, {Op::RetFar, 1}, {Op::Push, 4}, {Op::Pop, 4}, {Op::AluRegMem, 4}, {Op::JccNotTaken, 4},
    // the byte and bit of the pixel, the masks set, the latches loaded, the byte written
    {Op::MovRegReg, 4}, {Op::ShiftReg, 3}, {Op::AluRegReg, 3}, {Op::OutDx, 3}, {Op::VideoRead, 1},
    {Op::VideoWrite, 1},
};

}  // namespace routines

}  // namespace pc
