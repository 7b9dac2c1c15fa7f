// Who the window says it is: its class (X11) and app id (Wayland) are the
// program's launcher id, so that a desktop puts the window under its menu
// entry, and its icon is the launcher's.
#pragma once
#include <string>
#include <vector>

struct SDL_Window;

namespace pc {

struct BuiltInIcon {
  const char* program;
  std::vector<unsigned char> png;
};
const std::vector<BuiltInIcon>& BuiltInIcons();

// PREFIX.PROGRAM for a program named by letters and digits alone; "" else.
std::string AppId(const std::string& prefix, const std::string& program);

// Names the window's class and app id, before the video subsystem starts; a
// class the environment already names for SDL stays.
void NameWindowClass(const std::string& appId);

// Sets the program's built-in icon on the window; false where it has none.
bool SetProgramIcon(SDL_Window* window, const std::string& program);

}  // namespace pc
