// Placeholder until the SDL2 window host lands: no window can be opened.
#include "pc/host.h"

namespace pc {

std::unique_ptr<Host> MakeWindowHost(const std::string&, std::string& error) {
  error = "PC_DISPLAY=window: this build has no window support";
  return nullptr;
}

bool WindowAvailable() { return false; }

}  // namespace pc
