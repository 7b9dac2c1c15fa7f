// The run time: command line, program end with an exit code, the exit chain,
// and the start of a program on the stand-in PC.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "pc/config.h"
#include "pc/exit_codes.h"
#include "pc/host.h"
#include "pc/screen.h"

namespace rt {

using ExitHandler = void (*)();

// Head of the exit chain. At every end of the program the run time takes the
// head, clears it and calls it, until it is empty; a handler that wants the
// earlier ones to run puts them back (ExitProc := Saved). The variable lives
// in the machine; this stands for it.
struct ExitProcVariable {
  operator ExitHandler() const;
  const ExitProcVariable& operator=(ExitHandler handler) const;
};
inline constexpr ExitProcVariable ExitProc{};

// The exit code of the end in progress (readable by exit handlers).
struct ExitCodeVariable {
  operator int() const;
};
inline constexpr ExitCodeVariable ExitCode{};

[[noreturn]] void Halt(int code);
int ParamCount();
std::string ParamStr(int i);  // 0: the program's name

struct Program {
  const char* name;
  bool needsFpu;  // computes in extended precision: stops without a co-processor
  std::function<void()> main;
};

// A real run: settings from the environment, host chosen by them. Returns the exit code.
int Run(const Program& program, int argc, char** argv);

// How a run in this process ended: its exit code and the screen as it stood.
struct RunEnd {
  int code = 0;
  pc::Screen screen;
};
// A run in this process with the given settings on the given host (the
// display setting is not looked at); for tests and benchmarks.
RunEnd RunWith(const Program& program, const pc::Config& config, pc::Host& host,
               std::vector<std::string> args = {});

}  // namespace rt
