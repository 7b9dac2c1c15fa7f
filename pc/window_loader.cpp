// The window lives in a module of its own (SDL2 and all it pulls in), loaded
// by the first run that asks for a window, so that headless runs start
// without it. The module lies next to the program in the build, and in
// lib/quarvel of the tree it is installed into.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "pc/host.h"
#include "pc/window/window_stats.h"

namespace pc {

namespace {

struct WindowModule {
  void* handle = nullptr;
  std::string error;
  Host* (*open)(const std::string& title, std::string& error) = nullptr;
  bool (*available)() = nullptr;
  uint64_t (*frames)() = nullptr;
};

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string p(path, static_cast<size_t>(n));
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

WindowModule& Module() {
  static WindowModule m = [] {
    WindowModule w;
    const std::string name = QUARVEL_WINDOW_MODULE;
    const std::string folder = ProgramFolder();
    for (const std::string& path :
         {folder + name, folder + "../lib/quarvel/" + name, std::string(QUARVEL_WINDOW_INSTALLED "/") + name}) {
      w.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (w.handle) break;
      // Where the module is there but does not load, that reason tells most.
      const char* why = dlerror();
      if (w.error.empty() || access(path.c_str(), F_OK) == 0) w.error = why ? why : path;
    }
    if (!w.handle) return w;
    w.open = reinterpret_cast<decltype(w.open)>(dlsym(w.handle, "quarvel_window_open"));
    w.available = reinterpret_cast<decltype(w.available)>(dlsym(w.handle, "quarvel_window_available"));
    w.frames = reinterpret_cast<decltype(w.frames)>(dlsym(w.handle, "quarvel_window_frames"));
    if (!w.open || !w.available || !w.frames) {
      w.error = name + " lacks its entry points";
      w.open = nullptr;
    }
    return w;
  }();
  return m;
}

}  // namespace

std::unique_ptr<Host> MakeWindowHost(const std::string& title, std::string& error) {
  WindowModule& m = Module();
  if (!m.open) {
    error = "the window cannot be loaded: " + m.error;
    return nullptr;
  }
  return std::unique_ptr<Host>(m.open(title, error));
}

bool WindowAvailable() {
  WindowModule& m = Module();
  return m.open && m.available();
}

uint64_t WindowFramesShown() {
  // Only a run that opened a window has shown frames.
  WindowModule& m = Module();
  return m.open ? m.frames() : 0;
}

}  // namespace pc
