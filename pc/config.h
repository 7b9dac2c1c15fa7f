// The machine's settings, read once from the environment at start.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pc {

enum class Display { Auto, Window, Headless };
enum class GraphicsHw { Vga640x480, Ega640x350, Cga640x200, None };

struct Config {
  Display display = Display::Auto;
  std::string keys;            // the key script's text
  std::string shotsDir;        // empty: no shots
  std::string wavPath;         // empty: no sound file
  std::string tracePath;       // empty: no trace
  std::string driveC;          // host folder of drive C:
  GraphicsHw graphics = GraphicsHw::Vga640x480;
  bool fpu = true;
  uint32_t uploadMs = 2;
};

// Reads the settings through lookup (getenv for a real run). On a bad setting
// returns nothing and sets error to one line naming it.
std::optional<Config> ReadConfig(const std::function<const char*(const char*)>& lookup,
                                 std::string& error);

}  // namespace pc
