// Exit codes of the stand-in PC itself (the programs' own are theirs).
#pragma once

namespace pc {

constexpr int kExitUsage = 2;        // an option the program does not take; nothing ran
constexpr int kExitKeysUsedUp = 3;   // headless: the key script is used up while the program waits
constexpr int kExitBadSetting = 4;   // a setting or the key script is wrong; nothing ran
constexpr int kExitAborted = 255;    // Ctrl-Break, Ctrl-C, the window closed, no co-processor

}  // namespace pc
