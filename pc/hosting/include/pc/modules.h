// The parts of the PC that pull in large libraries (the window's SDL2, the
// recorder's FFmpeg) are modules of their own, loaded by the first run that
// needs one, so that other runs start without them.
#pragma once
#include <string>

namespace pc {

// Loads the module fileName from where the program finds its modules; null
// with the loader's reason in error when it cannot.
void* LoadModule(const std::string& fileName, std::string& error);

}  // namespace pc
