#include "pc/runtime.h"

#include <utility>
#include <vector>

#include "pc/machine.h"
#include "pc/memory.h"

namespace rt {

namespace {
// Made on first use: the programs name their variables while the process starts.
std::vector<std::function<void()>>& StartValues() {
  static std::vector<std::function<void()>> restores;
  return restores;
}
}  // namespace

void detail::AddStartValue(std::function<void()> restore) { StartValues().push_back(std::move(restore)); }

void RestoreStartValues() {
  for (const auto& restore : StartValues()) restore();
}

ExitProcVariable::operator ExitHandler() const { return pc::Mem().runTime.exitProc; }

const ExitProcVariable& ExitProcVariable::operator=(ExitHandler handler) const {
  pc::Mem().runTime.exitProc = handler;
  return *this;
}

ExitCodeVariable::operator int() const { return pc::Mem().runTime.exitCode; }

void Halt(int code) { throw pc::ProgramEnd{code}; }

int ParamCount() { return static_cast<int>(pc::M().args().size()); }

std::string ParamStr(int i) {
  if (i == 0) return pc::M().programName();
  if (i < 0 || i > ParamCount()) return {};
  return pc::M().args()[static_cast<size_t>(i - 1)];
}

}  // namespace rt
