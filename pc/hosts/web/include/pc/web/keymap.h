// What a web page's keyboard types into the PC: a browser key press as its
// KeyboardEvent gives it, mapped the way the window maps host keys.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/host.h"

namespace pc {

enum WebKeyMods : unsigned { kWebCtrl = 1, kWebAlt = 2, kWebAltGraph = 4 };

// name: the event's key value when it names a key ("Escape", "F1", "ArrowUp",
// "Pause", ...), ch: the character when the key types one (0 otherwise),
// mods: WebKeyMods. Nothing for keys the PC does not have.
std::optional<Key> MapWebKey(std::string_view name, char32_t ch, unsigned mods);

// The key names MapWebKey knows (the rest it takes by their characters):
// what the page counts as a key of the PC's (page-tables.mjs, written from
// it by pc_web_tables).
std::vector<std::string_view> WebKeyNames();

}  // namespace pc
