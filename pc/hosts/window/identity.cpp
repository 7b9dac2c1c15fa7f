#include "pc/window/identity.h"

#include <SDL.h>
#include <png.h>

#include <cstdlib>

namespace pc {

std::string AppId(const std::string& prefix, const std::string& program) {
  if (program.empty() || program.size() > 64) return "";
  for (char c : program)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return "";
  return prefix + "." + program;
}

void NameWindowClass(const std::string& appId) {
  if (appId.empty()) return;
  // SDL 2.26 reads these two at start of the video subsystem (Wayland) and
  // at each window's creation (X11); without them it takes the program's
  // file name.
  setenv("SDL_VIDEO_X11_WMCLASS", appId.c_str(), 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", appId.c_str(), 0);
}

bool SetProgramIcon(SDL_Window* window, const std::string& program) {
  for (const BuiltInIcon& icon : BuiltInIcons()) {
    if (program != icon.program) continue;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, icon.png.data(), icon.png.size())) return false;
    image.format = PNG_FORMAT_RGBA;
    if (image.width == 0 || image.width > 512 || image.height == 0 || image.height > 512) {
      png_image_free(&image);
      return false;
    }
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        rgba.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
        static_cast<int>(image.width * 4), SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return false;
    SDL_SetWindowIcon(window, surface);  // SDL copies the pixels
    SDL_FreeSurface(surface);
    return true;
  }
  return false;
}

}  // namespace pc
