// The machine's settings, read once from the environment at start.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyscript.h"
#include "pc/monitor.h"

namespace pc {

enum class Display { Auto, Window, Headless };
// The pace of the PC's processor: as fast as this computer goes, or that of
// a 386DX-33 with a 387, a 486DX2-66, a Pentium 90.
enum class Speed { Max, I386, I486, Pentium };
enum class GraphicsHw { Vga640x480, Ega640x350, Cga640x200, None };

struct Config {
  Display display = Display::Auto;
  KeyScript keys;              // the key script, parsed
  std::string keysFile;        // where the script was read from; empty: PC_KEYS or none
  std::string settingsFile;    // the settings file looked for (read when there); empty: none
  std::string shotsDir;        // empty: no shots
  std::string wavPath;         // empty: no sound file
  std::string tracePath;       // empty: no trace
  std::string keysOutPath;     // empty: the keys are not written out
  std::string driveC;          // host folder of drive C:
  GraphicsHw graphics = GraphicsHw::Vga640x480;
  bool fpu = true;
  uint32_t uploadMs = 2;
  Scale scale = Scale::Sharp;
  uint32_t volume = 100;       // the window's speaker, 0 to 100
  bool fullscreen = false;
  std::string captureDir;      // empty: the current folder
  bool capture4By3 = false;    // window screenshots as the 4:3 picture
  std::string videoPath;       // empty: no video
  Speed speed = Speed::Max;    // the pace of the processor
};

// One setting: its name, the values it takes (as a message about a bad one
// says them) and how a value goes into the Config. Apply returns false for a
// value it does not take, with why set when "bad value" would not say it.
struct Setting {
  using Apply = std::function<bool(Config&, const std::string& value, std::string& why)>;
  const char* name;
  const char* values;
  Apply apply;
  const char* excludes = nullptr;  // a setting that may not be set with this one
  std::vector<std::string> words = {};  // a setting of one of a list of words: the words, in order
};

// Every setting, in the order ReadConfig checks them. Adding a setting is one
// row here (pc/config.cpp) and its field in Config.
const std::vector<Setting>& Settings();

// The longest settings file, in bytes.
constexpr size_t kMaxSettingsFileBytes = size_t{16} << 20;

// The settings file: $XDG_CONFIG_HOME/quarvel/pc.conf, else
// $HOME/.config/quarvel/pc.conf, through lookup; empty when neither is set.
std::string SettingsFilePath(const std::function<const char*(const char*)>& lookup);

// Reads the settings through lookup (getenv for a real run) by walking
// Settings(), each from the environment or else from the settings file
// (lines NAME=value, # comments), then checks the outputs they name
// (CheckOutputs); an unset setting keeps its default. On a bad setting
// returns nothing and sets error to one line naming it (and the file and
// line it stands on), in printable ASCII (pc/printable.h). Creates and
// changes nothing.
std::optional<Config> ReadConfig(const std::function<const char*(const char*)>& lookup,
                                 std::string& error);

// Puts one setting's value into config, by the setting's name, as ReadConfig
// takes it from the environment (a host that is told a setting during a run:
// the page's scaling). false, with error set to one printable line, for a
// name that is no setting or a value it does not take.
bool ApplySetting(Config& config, std::string_view name, const std::string& value, std::string& error);

// Whether the outputs can be made: the shot folder (or the folder it would be
// made in) writable with room for its shots' names, the trace, WAV and key
// files writable where they are to go, the video a regular file or a new name,
// no two of them (nor the script file, nor a shot) the same file after links,
// drive C: a folder. Looks only; creates and changes nothing (pc/outputs.cpp).
bool CheckOutputs(const Config& config, std::string& error);

}  // namespace pc
