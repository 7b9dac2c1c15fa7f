// The run-time calls the programs use: the command line, the program's end
// with an exit code, and the exit chain; and the programs' own variables put
// back as at their start at each run.
#pragma once
#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <string>
#include <type_traits>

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

// A program's own variables, as each start has them. DOS loads a program's
// data anew at every start; here one process may run a program many times
// (the tests, the benchmarks), so the variables a program names with
// FreshAtEveryRun are put back, as each run starts, to the values they had
// when the process started (their initial values), and every run starts as
// the first one did. Name a variable after its definition, in its own
// source:   View CurrentView;
//           const bool kFresh = rt::FreshAtEveryRun(CurrentView);
// Returns true (the value is only there to make the call at start-up).
namespace detail {
void AddStartValue(std::function<void()> restore);
template <typename T>
std::function<void()> Restorer(T& variable) {
  if constexpr (std::is_array_v<T>) {
    return [&variable, start = std::to_array(variable)] { std::copy(start.begin(), start.end(), std::begin(variable)); };
  } else {
    return [&variable, start = variable] { variable = start; };
  }
}
}  // namespace detail
template <typename... T>
bool FreshAtEveryRun(T&... variables) {
  (detail::AddStartValue(detail::Restorer(variables)), ...);
  return true;
}
// Puts every variable named with FreshAtEveryRun back to its start value:
// the run calls it before the program's main.
void RestoreStartValues();

}  // namespace rt
