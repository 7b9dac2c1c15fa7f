// The PC's memory: what the console, DOS, graphics and run-time libraries
// keep between calls. One exists per run, beside the machine (which is the
// PC's hardware); the libraries reach it through Mem().
#pragma once
#include <cstdint>
#include <memory>

#include "pc/screen.h"

namespace graph::detail {
struct State;
}

namespace pc {

// The console library's state: its text window (0-based cells, inclusive),
// the attribute it writes with, and the scan code of a two-code key whose
// first code was read.
struct ConsoleState {
  int left = 0, top = 0, right = kTextCols - 1, bottom = kTextRows - 1;
  uint8_t attr = 7;
  bool scanPending = false;
  uint8_t pendingScan = 0;
};

// The run time's exit chain and the exit code of the end in progress.
struct RunTimeState {
  void (*exitProc)() = nullptr;
  int exitCode = 0;
};

class Memory {
 public:
  Memory();  // the memory of this run from now on (Mem())
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  ConsoleState console;
  RunTimeState runTime;
  int dosError = 0;  // what IOResult reports next
  graph::detail::State& graph() { return *graph_; }

 private:
  std::unique_ptr<graph::detail::State> graph_;
};

extern Memory* currentMemory;
// The memory of this run.
inline Memory& Mem() { return *currentMemory; }

}  // namespace pc
