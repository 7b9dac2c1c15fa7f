#include "fraktal/escape_cost.h"

namespace escape_cost {

using pc::Op;

const pc::Routine kStep = {
    // x2 := x*x; y2 := y*y
    {Op::FldM80, 4}, {Op::FmulSt, 2}, {Op::FstpM80, 2},
    // if x2 + y2 > BailOut: the sum compared, the status word to the flags
    {Op::FldM80, 3}, {Op::FaddSt, 1}, {Op::Fcompp, 1}, {Op::FstswAx, 1}, {Op::Sahf, 1}, {Op::JccNotTaken, 1},
    // y := (x*2)*y + cy
    {Op::FldM80, 3}, {Op::FmulM32, 1}, {Op::FmulSt, 1}, {Op::FaddSt, 1}, {Op::FstpM80, 1},
    // x := (x2 - y2) + cx
    {Op::FldM80, 3}, {Op::FsubSt, 1}, {Op::FaddSt, 1}, {Op::FstpM80, 1},
    // if i = MaxIter stop, else i := i + 1 and round again
    {Op::MovRegMem, 1}, {Op::AluRegMem, 1}, {Op::JccNotTaken, 1}, {Op::IncMem, 1}, {Op::Jmp, 1},
};

const pc::Routine kEscape = {
    {Op::FldM80, 4}, {Op::FmulSt, 2}, {Op::FstpM80, 2},
    {Op::FldM80, 3}, {Op::FaddSt, 1}, {Op::Fcompp, 1}, {Op::FstswAx, 1}, {Op::Sahf, 1}, {Op::JccTaken, 1},
};

const pc::Routine kPixel = {
    // cx := p*DeltaX + XLeft and cy := YTop - q*DeltaY, onto the stack
    {Op::FildM16, 2}, {Op::FldM80, 4}, {Op::FmulSt, 2}, {Op::FaddSt, 1}, {Op::FsubSt, 1}, {Op::FstpM80, 2},
    // the call, its frame, x := cx and y := cy, i := 0, the count returned
    {Op::CallNear, 1}, {Op::RetNear, 1}, {Op::Push, 1}, {Op::Pop, 1}, {Op::MovRegReg, 2},
    {Op::FldM80, 2}, {Op::FstpM80, 2}, {Op::MovMemReg, 1}, {Op::MovRegMem, 1},
    // colour := Trunc(count / ColorDivisor): the rounding set to chop and back
    {Op::FildM16, 1}, {Op::FldM80, 1}, {Op::FdivSt, 1}, {Op::Fstcw, 1}, {Op::MovRegMem, 1},
    {Op::AluRegReg, 1}, {Op::MovMemReg, 1}, {Op::Fldcw, 2}, {Op::FistpM32, 1}, {Op::MovRegMem, 1},
    // WritePixel(p, q, colour) and BlockWrite(X, colour, 1) called
    {Op::Push, 7}, {Op::CallFar, 2}, {Op::RetFar, 2}, {Op::MovRegMem, 3},
    // the row loop
    {Op::IncMem, 1}, {Op::AluRegMem, 1}, {Op::JccTaken, 1},
};

Cycles For(pc::Speed speed, int16_t maxIter) {
  return {pc::Cycles(speed, kStep), pc::Cycles(speed, kEscape), pc::Cycles(speed, kPixel), maxIter, speed};
}

}  // namespace escape_cost
