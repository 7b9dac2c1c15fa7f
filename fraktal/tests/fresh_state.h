// fraktal's program state as a fresh start has it, for tests that run the
// program more than once in one process.
#pragma once
#include "fraktal/fraktal.h"

inline void ResetProgramState(bool plain = false) {
  ThePalette.fill(0);
  CurrentView = View{};
  ColumnStep = 1;
  RowStep = 1;
  PlainLoop = plain;
  RenderThreads = 0;
}
