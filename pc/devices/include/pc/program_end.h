// The end of the program, thrown with its exit code by whatever ends it
// (Halt, Ctrl-Break, the host's end, a key script used up); caught by the
// run time only.
#pragma once

namespace pc {

struct ProgramEnd {
  int code;
};

}  // namespace pc
