// The PC's processor as a cost model: the clock counts of the instructions
// that the programs' busy loops and the PC's own services run, on a
// 386DX-33 with a 387, a 486DX2-66 and a Pentium 90 (docs/speed.md gives
// the sources). A routine is a list of instructions with how often each
// runs; its cost is the sum of their clock counts on the machine's
// processor. At the pace "max" everything costs nothing.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "pc/config.h"

namespace pc {

// The instruction classes the routines are written in. The x87 ones take
// 80-bit operands where they touch memory (FLD m80, FSTP m80) or the stack.
enum class Op : uint8_t {
  FldM80,     // FLD tbyte
  FstpM80,    // FSTP tbyte
  FildM16,    // FILD word
  FistpM32,   // FISTP dword
  FmulSt,     // FMUL(P) st, st(i), full 64-bit mantissas
  FmulM32,    // FMUL dword (an exact single constant)
  FaddSt,     // FADD(P) st, st(i)
  FsubSt,     // FSUB(P) st, st(i)
  FdivSt,     // FDIV(P) st, st(i)
  Fcompp,     // FCOMPP
  FstswAx,    // FSTSW AX
  Fldcw,      // FLDCW word
  Fstcw,      // FSTCW word
  Sahf,
  MovRegMem,  // MOV reg, mem
  MovMemReg,  // MOV mem, reg or imm
  MovRegReg,  // MOV reg, reg or imm
  AluRegMem,  // ADD, CMP, AND ... reg, mem
  AluRegReg,  // ADD, CMP, AND ... reg, reg or imm
  ShiftReg,   // SHL, SHR reg, imm
  IncMem,     // INC word [mem]
  JccTaken,
  JccNotTaken,
  Jmp,
  CallNear,
  RetNear,
  CallFar,
  RetFar,
  Push,       // PUSH reg
  Pop,        // POP reg
  IntN,       // INT n, real mode
  Iret,       // IRET, real mode
  OutDx,      // OUT DX, AL or AX, real mode
  VideoRead,  // one read of display memory (the latches), on the card's bus
  VideoWrite, // one write to display memory, on the card's bus
  kCount
};

struct OpCount {
  Op op;
  uint32_t times;
};
using Routine = std::initializer_list<OpCount>;

struct Processor {
  const char* name;
  uint32_t kHz;  // the core clock
  uint16_t cycles[static_cast<int>(Op::kCount)];
};

// The processor of a pace; null for Max.
const Processor* ProcessorOf(Speed speed);
// The clocks a routine takes on the processor of speed; 0 at Max.
uint64_t Cycles(Speed speed, Routine routine);
// Nanoseconds that cycles take on the processor of speed; 0 at Max.
uint64_t Nanoseconds(Speed speed, uint64_t cycles);

// The PC's own services, as the routines of its BIOS, DOS and drivers run them.
namespace routines {
// Interrupt 10h, AH = 0Ch in mode 38h: the bank of the pixel, the byte written.
extern const Routine kBiosWritePixel;
// Interrupt 10h, AH = 0Ch as above when the bank changes (two more port writes).
extern const Routine kBiosBankSwitch;
// The console library's KeyPressed with interrupt 16h, AH = 01h, nothing waiting.
extern const Routine kKeyPressed;
// One DOS read or write (interrupt 21h, AH = 3Fh or 40h) through the run
// time's BlockRead or BlockWrite: the call's fixed part; each byte adds kDosByte.
extern const Routine kDosCall;
extern const Routine kDosByte;
// The graphics library's driver: one pixel in a 16-colour planar mode (the
// bit mask and map mask set, the latches loaded, the byte written back).
extern const Routine kGraphPixel;
}  // namespace routines

}  // namespace pc
