// The start of a program on the stand-in PC: the settings, the signals, the
// host chosen by the settings, the run, and the exit chain at its end.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "pc/config.h"
#include "pc/exit_codes.h"
#include "pc/host.h"
#include "pc/runtime.h"
#include "pc/screen.h"

namespace rt {

struct Program {
  const char* name;
  bool needsFpu;  // computes in extended precision: stops without a co-processor
  std::function<void()> main;
  // The DOS names of the files it writes on drive C:, outputs of the run
  // like the trace (no other output may name one of them).
  std::vector<std::string> files{};
  // The DOS names of the files it reads on drive C:, from its command line's
  // words: inputs of the run, which no output may name.
  std::function<std::vector<std::string>(const std::vector<std::string>& args)> reads{};
  // Its help text (--help's): a window shows the keys it names.
  const char* help = nullptr;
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
