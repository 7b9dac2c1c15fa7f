// The run-time calls the programs use: the command line, the program's end
// with an exit code, and the exit chain.
#pragma once
#include <string>

#include "pc/exit_codes.h"

namespace rt {

using ExitHandler = void (*)();

// Head of the exit chain. At every end of the program the run time takes the
// head, clears it and calls it, until it is empty; a handler that wants the
// earlier ones to run puts them back (ExitProc := Saved). The variable lives
// in the PC's memory; this stands for it.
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

}  // namespace rt
