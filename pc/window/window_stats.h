// How many frames the window has shown since the process started (for
// measuring the frame rate a drawing program gets).
#pragma once
#include <cstdint>

namespace pc {

uint64_t WindowFramesShown();

}  // namespace pc
