// The screen as an indexed image, PNG shots of it, and text dumps.
#include "pc/render.h"

#ifndef __EMSCRIPTEN__
#include <png.h>
#include <zlib.h>
#endif

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc/cp437.h"

namespace pc {
namespace {

void RenderText(const Screen& screen, bool drawCursor, Image& image) {
  image.width = kTextPixelW;
  image.height = kTextPixelH;
  image.index.assign(static_cast<size_t>(kTextPixelW) * kTextPixelH, 0);
  image.palette.assign(kStandardColors.begin(), kStandardColors.end());
  for (int r = 0; r < kTextRows; ++r) {
    for (int c = 0; c < kTextCols; ++c) {
      const uint16_t cell = screen.text[r * kTextCols + c];
      const auto ch = static_cast<uint8_t>(cell & 0xFF);
      const uint8_t attr = static_cast<uint8_t>(cell >> 8);
      const uint8_t fg = attr & 15;
      const uint8_t bg = (attr >> 4) & 7;  // bit 7 is blink, shown as steady
      // Line-drawing bytes carry their rightmost column into the 9th so that
      // horizontal strokes join; every other glyph has a background gap.
      const bool extend = ch >= 0xC0 && ch <= 0xDF;
      uint8_t* out = &image.index[static_cast<size_t>(r) * kCellH * kTextPixelW + c * kCellW];
      for (int y = 0; y < kCellH; ++y, out += kTextPixelW) {
        const uint8_t bits = kFont8x16[ch][y];
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
        out[8] = (extend && (bits & 1)) ? fg : bg;
      }
    }
  }
  if (drawCursor && screen.cursorX >= 0 && screen.cursorX < kTextCols && screen.cursorY >= 0 &&
      screen.cursorY < kTextRows) {
    const uint8_t attr = static_cast<uint8_t>(screen.text[screen.cursorY * kTextCols + screen.cursorX] >> 8);
    for (int y = 14; y < 16; ++y) {
      uint8_t* out = &image.index[static_cast<size_t>(screen.cursorY * kCellH + y) * kTextPixelW +
                                  screen.cursorX * kCellW];
      std::fill(out, out + kCellW, static_cast<uint8_t>(attr & 15));
    }
  }
}

void RenderGraphics(const Screen& screen, Image& image) {
  image.width = screen.width;
  image.height = std::min<int>(screen.height, static_cast<int>(screen.pixels.size() / screen.width));
  const size_t count = static_cast<size_t>(image.width) * std::max(image.height, 0);
  image.index.assign(screen.pixels.begin(), screen.pixels.begin() + static_cast<long>(count));
  if (screen.mode == kMode38h) {
    image.palette.assign(screen.dac.begin(), screen.dac.end());
  } else {
    image.palette.assign(kStandardColors.begin(), kStandardColors.end());
    // Only four bit planes exist in these modes.
    for (uint8_t& i : image.index) i &= 15;
  }
}

#ifndef __EMSCRIPTEN__
// The libpng part, kept apart so that nothing but libpng's own state lives
// across its error jump.
// libpng's own messages are not printed: the caller tells of a failed shot in its own line.
[[noreturn]] void PngQuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngQuietWarning(png_structp, png_const_charp) {}

bool WritePng(std::FILE* file, const Image& image, const png_color* palette, int colors, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngQuietError, PngQuietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Run-length matching at the fastest level: quick for 1024 x 768 shots, and
  // small for pictures made of colour bands.
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_PLTE(png, info, palette, colors);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
#endif

}  // namespace

Image RenderScreen(const Screen& screen, bool drawCursor) {
  Image image;
  if (screen.IsGraphics())
    RenderGraphics(screen, image);
  else
    RenderText(screen, drawCursor, image);
  return image;
}

#ifdef __EMSCRIPTEN__
// A web page saves its screenshots itself, from the screen the host sends it.
bool SavePng(const Image&, const std::string&) { return false; }
bool SavePng(const Image&, int fd) {
  ::close(fd);
  return false;
}
#else
namespace {

bool Savable(const Image& image) {
  return image.width > 0 && image.height > 0 && !image.palette.empty() && image.palette.size() <= 256 &&
         image.index.size() == static_cast<size_t>(image.width) * image.height;
}

// Writes image to file and closes it.
bool SaveTo(const Image& image, std::FILE* file) {
  png_color palette[256];
  const int colors = static_cast<int>(image.palette.size());
  for (int i = 0; i < colors; ++i)
    palette[i] = {Widen6(image.palette[i][0]), Widen6(image.palette[i][1]), Widen6(image.palette[i][2])};
  std::vector<png_bytep> rows(image.height);
  for (int y = 0; y < image.height; ++y)
    rows[y] = const_cast<png_bytep>(image.index.data() + static_cast<size_t>(y) * image.width);
  bool ok = WritePng(file, image, palette, colors, rows.data());
  if (std::fclose(file) != 0) ok = false;
  return ok;  // a file that failed stays as far as it got: an output is never deleted
}

}  // namespace

bool SavePng(const Image& image, const std::string& path) {
  if (!Savable(image)) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  return file && SaveTo(image, file);
}

bool SavePng(const Image& image, int fd) {
  std::FILE* file = Savable(image) ? ::fdopen(fd, "wb") : nullptr;
  if (!file) {
    ::close(fd);
    return false;
  }
  return SaveTo(image, file);
}
#endif

std::string TextDump(const Screen& screen) {
  std::string out;
  out.reserve(kTextRows * (kTextCols * 3 + 1));
  for (int r = 0; r < kTextRows; ++r) {
    for (int c = 0; c < kTextCols; ++c) out += Utf8(Cp437ToUnicode(static_cast<uint8_t>(screen.text[r * kTextCols + c] & 0xFF)));
    out += '\n';
  }
  return out;
}

}  // namespace pc
