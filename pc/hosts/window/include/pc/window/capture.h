// The window's own files: screenshots (Ctrl+F5) and the names of
// screenshots and recordings (Ctrl+Alt+F5) in the capture folder.
#pragma once
#include <string>

#include "pc/screen.h"

namespace pc {

// dir/quarvel-<program>-<n>.<ext> (dir empty: the current folder, else made
// when missing), the first n whose file does not exist yet.
std::string CaptureName(const std::string& dir, const std::string& program, const std::string& ext);

// Saves what the monitor shows as a PNG: the raw screen, or the 4:3 picture.
// Written under a temporary name, so that the file appears whole or not at all.
bool SaveScreenshot(const Screen& shown, bool fourByThree, const std::string& file);

}  // namespace pc
