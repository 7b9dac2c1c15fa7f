#include "pc/config.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace pc {

namespace {

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

}  // namespace

std::optional<Config> ReadConfig(const std::function<const char*(const char*)>& lookup,
                                 std::string& error) {
  Config c;
  auto get = [&](const char* name) -> std::optional<std::string> {
    const char* v = lookup(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
  auto bad = [&](const std::string& name, const std::string& value, const std::string& expected) {
    error = name + ": bad value \"" + value + "\" (expected " + expected + ")";
    return std::nullopt;
  };

  if (auto v = get("PC_DISPLAY")) {
    if (*v == "window") c.display = Display::Window;
    else if (*v == "headless") c.display = Display::Headless;
    else if (v->empty()) c.display = Display::Auto;
    else return bad("PC_DISPLAY", *v, "window or headless");
  }

  auto keys = get("PC_KEYS");
  auto keysFile = get("PC_KEYS_FILE");
  if (keys && keysFile) {
    error = "PC_KEYS and PC_KEYS_FILE: set only one of them";
    return std::nullopt;
  }
  if (keys) c.keys = *keys;
  if (keysFile) {
    if (!ReadWholeFile(*keysFile, c.keys)) {
      error = "PC_KEYS_FILE: cannot read \"" + *keysFile + "\"";
      return std::nullopt;
    }
  }

  if (auto v = get("PC_SHOTS")) c.shotsDir = *v;
  if (auto v = get("PC_WAV")) c.wavPath = *v;
  if (auto v = get("PC_TRACE")) c.tracePath = *v;

  if (auto v = get("PC_DRIVE_C"); v && !v->empty()) {
    c.driveC = *v;
  } else {
    char buf[4096];
    c.driveC = getcwd(buf, sizeof buf) ? buf : ".";
  }

  if (auto v = get("PC_GRAPHICS")) {
    if (*v == "640x480") c.graphics = GraphicsHw::Vga640x480;
    else if (*v == "640x350") c.graphics = GraphicsHw::Ega640x350;
    else if (*v == "640x200") c.graphics = GraphicsHw::Cga640x200;
    else if (*v == "none") c.graphics = GraphicsHw::None;
    else return bad("PC_GRAPHICS", *v, "640x480, 640x350, 640x200 or none");
  }

  if (auto v = get("PC_FPU")) {
    if (*v == "yes") c.fpu = true;
    else if (*v == "no") c.fpu = false;
    else return bad("PC_FPU", *v, "yes or no");
  }

  if (auto v = get("PC_UPLOAD_MS")) {
    const std::string& s = *v;
    bool digits = !s.empty() && s.size() <= 6 && s.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) return bad("PC_UPLOAD_MS", s, "a whole number of milliseconds from 0 to 999999");
    c.uploadMs = static_cast<uint32_t>(std::stoul(s));
  }
  return c;
}

}  // namespace pc
