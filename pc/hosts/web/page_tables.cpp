// pc_web_tables: writes the web page's module of the web host's tables
// (web/page-tables.mjs) to standard output: the names drive C: takes, the
// key names the host knows and the words of the settings the page offers, so
// that the page takes them from here instead of lists of its own. `cmake --build build --target web-tables` writes the
// file; the test WebPage.TablesCurrent checks it against this output.
#include <cstdio>
#include <string>
#include <string_view>

#include "pc/config.h"
#include "pc/cp437.h"
#include "pc/web/drive_names.h"
#include "pc/web/keymap.h"

namespace {

// A JavaScript string literal: ASCII as it is (quotes and backslashes
// escaped), the rest as \u escapes.
std::string Literal(std::u32string_view s) {
  std::string out = "'";
  for (const char32_t c : s) {
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out + "'";
}

std::string Literal(std::string_view ascii) { return Literal(std::u32string(ascii.begin(), ascii.end())); }

// The words a setting of the settings' table takes, as a list's items.
std::string Words(std::string_view name) {
  std::string out;
  for (const pc::Setting& s : pc::Settings())
    if (name == s.name)
      for (const std::string& w : s.words) out += (out.empty() ? "" : ", ") + Literal(w);
  return out;
}

}  // namespace

int main() {
  std::u32string chars;
  for (int b = 0; b < 256; ++b)
    if (pc::IsDosNameByte(static_cast<uint8_t>(b))) chars += pc::Cp437ToUnicode(static_cast<uint8_t>(b));
  std::string devices, keys;
  for (const std::string_view d : pc::kDosDevices) devices += (devices.empty() ? "" : ", ") + Literal(d);
  for (const std::string_view k : pc::WebKeyNames()) keys += (keys.empty() ? "" : ", ") + Literal(k);
  std::string programs;
  for (const std::string_view p : {QUARVEL_PROGRAMS}) programs += (programs.empty() ? "" : ", ") + Literal(p);
  std::printf(
      "// The web host's tables, for the page: written by pc_web_tables\n"
      "// (pc/hosts/web/page_tables.cpp) from programs.txt, pc/web/drive_names.h,\n"
      "// pc/web/keymap.h and the settings' table (pc/config.h); not to be edited\n"
      "// here (cmake --build build --target web-tables writes it again, and\n"
      "// WebPage.TablesCurrent checks it).\n"
      "\n"
      "// The programs, in programs.txt's order: the page runs no other.\n"
      "export const kPrograms = Object.freeze([%s]);\n"
      "\n"
      "// The names drive C: takes: a base of up to kDosBaseMost characters and an\n"
      "// optional extension of 1 to kDosExtensionMost after a dot, each of\n"
      "// kDosNameChars, the base none of kDosDevices in any case.\n"
      "export const kDosBaseMost = %zu;\n"
      "export const kDosExtensionMost = %zu;\n"
      "export const kDosNameChars = %s;\n"
      "export const kDosDevices = Object.freeze([%s]);\n"
      "\n"
      "// The keys the web host takes by their names (KeyboardEvent.key); any other\n"
      "// key reaches the PC only as the character it types.\n"
      "export const kKeyNames = Object.freeze([%s]);\n"
      "\n"
      "// The processors (PC_SPEED) and the scalings (PC_SCALE), in the settings'\n"
      "// order.\n"
      "export const kSpeeds = Object.freeze([%s]);\n"
      "export const kScales = Object.freeze([%s]);\n",
      programs.c_str(), pc::kDosBaseMost, pc::kDosExtensionMost, Literal(chars).c_str(), devices.c_str(), keys.c_str(),
      Words("PC_SPEED").c_str(), Words("PC_SCALE").c_str());
  return 0;
}
