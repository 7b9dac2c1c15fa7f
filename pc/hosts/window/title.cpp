#include "pc/window/title.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "pc/cp437.h"
#include "pc/render.h"

namespace pc {

namespace {

// The paces from the slowest to the fastest.
constexpr Speed kPaces[] = {Speed::I386, Speed::I486, Speed::Pentium, Speed::Max};

// The start screen (text mode) and its 4:3 picture.
constexpr int kTextW = 720, kTextH = 400, kText43W = 720, kText43H = 540;
// The default size (mode 38h at one window pixel a screen pixel), the
// smallest, and the room left on the desktop for the window's frame.
constexpr int kDefaultW = 1024, kDefaultH = 768, kMinW = 320;
constexpr int kFrameW = 32, kFrameH = 64;
// The list of keys: its panel over the dimmed picture.
constexpr uint32_t kPanel = 0x101018;

// Whether the scaling shows at w x h for the start screen.
bool Shows(Scale scale, int w, int h) {
  if (scale == Scale::Pixel) {
    const ViewRect r = PictureRect(Scale::Pixel, kTextW, kTextH, w, h);
    return r.w % kTextW == 0 && r.h % kTextH == 0;
  }
  return 2 * h >= 5 * kTextH;  // crt: 2.5 window rows a screen row
}

std::string Size(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

}  // namespace

const char* PaceName(Speed speed) {
  switch (speed) {
    case Speed::Max: return "max";
    case Speed::Pentium: return "pentium";
    case Speed::I486: return "486";
    case Speed::I386: return "386";
  }
  return "max";
}

Speed StepPace(Speed speed, int steps) {
  const int n = static_cast<int>(std::size(kPaces));
  int at = static_cast<int>(std::find(kPaces, kPaces + n, speed) - kPaces);
  at = std::clamp(at + steps, 0, n - 1);
  return kPaces[at];
}

std::string WindowTitle(const TitleParts& parts) {
  std::string title = parts.program + " - pace " + PaceName(parts.pace);
  if (parts.paused) title += " - paused (a key goes on)";
  if (!parts.recording.empty()) title += " - recording " + parts.recording;
  if (!parts.message.empty()) title += " - " + parts.message;
  return title;
}

OpeningSize ChooseOpeningSize(Scale scale, int usableW, int usableH) {
  const bool known = usableW > 0 && usableH > 0;
  const int roomW = usableW - kFrameW, roomH = usableH - kFrameH;
  OpeningSize size{kDefaultW, kDefaultH, ""};
  if (known) {
    const double fit = std::min(static_cast<double>(roomW) / kDefaultW, static_cast<double>(roomH) / kDefaultH);
    if (fit < 1.0) {
      size.w = std::max(kMinW, static_cast<int>(kDefaultW * fit));
      size.h = size.w * 3 / 4;
    }
  }
  if (scale != Scale::Pixel && scale != Scale::Crt) return size;
  int k = 1;
  while (!Shows(scale, k * kText43W, k * kText43H)) ++k;  // pixel from 3, crt from 2
  const int w = k * kText43W, h = k * kText43H;
  if (known && w <= roomW && h <= roomH) return {w, h, ""};
  const char* name = scale == Scale::Pixel ? "pixel" : "crt";
  const char* what = scale == Scale::Pixel ? "whole multiples" : "scanlines";
  size.note = std::string("PC_SCALE=") + name + ": text mode's " + what + " need a window of " + Size(w, h) +
              (known ? ", the desktop has room for " + Size(roomW, roomH) : ", the desktop's size is not known") +
              "; opened at " + Size(size.w, size.h);
  return size;
}

std::vector<std::string> HelpSection(const std::string& help, const std::string& heading) {
  std::vector<std::string> lines;
  bool in = false;
  size_t at = 0;
  while (at < help.size()) {
    size_t end = help.find('\n', at);
    if (end == std::string::npos) end = help.size();
    std::string_view line(help.data() + at, end - at);
    at = end + 1;
    const bool isHeading = !line.empty() && line.front() != ' ' && line.back() == ':';
    if (isHeading) {
      if (in) break;
      in = line.substr(0, line.size() - 1) == heading;
      continue;
    }
    if (!in) continue;
    if (line.starts_with("  ")) line.remove_prefix(2);
    lines.emplace_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::vector<std::string> KeysOverlay(const std::string& program, const std::string& help) {
  std::vector<std::string> lines;
  const std::vector<std::string> keys = HelpSection(help, "Keys");
  if (!keys.empty()) {
    lines.push_back(program + "'s keys:");
    for (const std::string& k : keys) lines.push_back("  " + k);
    lines.push_back("");
  }
  const char* const window[] = {
      "The window's own keys (the program sees none of them):",
      "  Ctrl+F1        this list (the next key hides it)",
      "  Ctrl+F5        a screenshot into PC_CAPTURE_DIR",
      "  Ctrl+Alt+F5    a video on / off (also Ctrl+Shift+F5)",
      "  Alt+Enter      full screen on / off",
      "  Ctrl+F8        the sound off / on",
      "  Ctrl+F11 / F12 the pace slower / faster: 386, 486, pentium, max",
      "  Pause          the machine halts until the next key, which the",
      "                 pause takes (also Ctrl+Alt+P)",
      "The program sees Ctrl+Pause: Ctrl-Break.",
      "",
      "Any key hides this list.",
  };
  lines.insert(lines.end(), std::begin(window), std::end(window));
  return lines;
}

void DrawOverlay(const std::vector<std::string>& lines, int w, int h, uint32_t* out, size_t pitch) {
  if (w <= 0 || h <= 0) return;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = out + static_cast<size_t>(y) * pitch;
    for (int x = 0; x < w; ++x) row[x] = (row[x] >> 2) & 0x3F3F3F;
  }
  // The lines in code page 437.
  std::vector<std::string> text;
  size_t cols = 1;
  for (const std::string& line : lines) {
    std::string t;
    for (size_t i = 0; i < line.size();) {
      const char32_t ch = DecodeUtf8(line, i);
      const auto code = ch == kBadUtf8 ? std::nullopt : Cp437FromUnicode(ch);
      t += static_cast<char>(code ? *code : '?');
    }
    cols = std::max(cols, t.size());
    text.push_back(std::move(t));
  }
  const int textW = static_cast<int>(cols) * 8, textH = static_cast<int>(text.size()) * 16;
  const int s = std::max(1, std::min((w - 16) / std::max(textW, 1), (h - 16) / std::max(textH, 1)));
  const int left = std::max(0, (w - textW * s) / 2), top = std::max(0, (h - textH * s) / 2);
  // A dark panel under the text, half a cell wider all round.
  const int px0 = std::max(0, left - 4 * s), px1 = std::min(w, left + textW * s + 4 * s);
  const int py0 = std::max(0, top - 8 * s), py1 = std::min(h, top + textH * s + 8 * s);
  for (int y = py0; y < py1; ++y) std::fill(out + static_cast<size_t>(y) * pitch + px0, out + static_cast<size_t>(y) * pitch + px1, kPanel);
  for (size_t r = 0; r < text.size(); ++r) {
    // Headings (lines that do not start with a blank) bright white, the rest light grey.
    const uint32_t ink = !text[r].empty() && text[r][0] != ' ' ? 0xFFFFFF : 0xC0C0C0;
    for (size_t c = 0; c < text[r].size(); ++c) {
      const uint8_t* glyph = kFont8x16[static_cast<uint8_t>(text[r][c])];
      for (int gy = 0; gy < 16 * s; ++gy) {
        const int y = top + static_cast<int>(r) * 16 * s + gy;
        if (y >= h) break;
        const uint8_t bits = glyph[gy / s];
        uint32_t* row = out + static_cast<size_t>(y) * pitch;
        for (int gx = 0; gx < 8 * s; ++gx) {
          const int x = left + static_cast<int>(c) * 8 * s + gx;
          if (x >= w) break;
          if (bits & (0x80 >> (gx / s))) row[x] = ink;
        }
      }
    }
  }
}

}  // namespace pc
