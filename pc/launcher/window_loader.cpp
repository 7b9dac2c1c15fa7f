// The window lives in a module of its own (SDL2 and all it pulls in), loaded
// by the first run that asks for a window, so that headless runs start
// without it. The module lies next to the program in the build, and in
// lib/quarvel of the tree it is installed into.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "pc/host.h"
#include "pc/modules.h"
#include "pc/window_module.h"

namespace pc {

namespace {

struct WindowModule {
  std::string error;
  QuarvelWindowOpen open = nullptr;
  QuarvelWindowAvailable available = nullptr;
};

WindowModule& Module() {
  static WindowModule m = [] {
    WindowModule w;
    const std::string name = QUARVEL_WINDOW_MODULE;
    void* handle = LoadModule(name, w.error);
    if (!handle) return w;
    w.open = reinterpret_cast<QuarvelWindowOpen>(dlsym(handle, "quarvel_window_open"));
    w.available = reinterpret_cast<QuarvelWindowAvailable>(dlsym(handle, "quarvel_window_available"));
    if (!w.open || !w.available) {
      w.error = name + " lacks its entry points";
      w.open = nullptr;
    }
    return w;
  }();
  return m;
}

}  // namespace

std::unique_ptr<Host> MakeWindowHost(const std::string& title, const Config& config, std::string& error,
                                     const char* help) {
  WindowModule& m = Module();
  if (!m.open) {
    error = "the window cannot be loaded: " + m.error;
    return nullptr;
  }
  const QuarvelWindowOptions options{title.c_str(),      static_cast<int>(config.scale),
                                     config.fullscreen,  config.captureDir.c_str(),
                                     config.capture4By3, static_cast<int>(config.volume),
                                     help != nullptr ? help : "",        static_cast<int>(config.speed)};
  char message[512] = {};
  auto* host = static_cast<Host*>(m.open(&options, message, sizeof message));
  if (host == nullptr) error = message;
  return std::unique_ptr<Host>(host);
}

bool WindowAvailable(std::string& why) {
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != 0;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    why = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  WindowModule& m = Module();
  if (!m.open) {
    why = "the window cannot be loaded: " + m.error;
    return false;
  }
  if (!m.available()) {
    why = "no display can be opened";
    return false;
  }
  return true;
}

}  // namespace pc
