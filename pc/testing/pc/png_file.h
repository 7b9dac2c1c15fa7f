// A PNG file read back for tests, through libpng: its header, its palette
// and, for an 8-bit indexed image (what the shots and the host command
// write), its colour indices.
#pragma once
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pc::testing {

struct PngFile {
  bool ok = false;  // a PNG, read to its end (its rows only where indexed, 8 bits)
  int width = 0, height = 0;
  int bitDepth = 0, colorType = 0;  // PNG_COLOR_TYPE_PALETTE and the rest
  std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue
  std::vector<uint8_t> indices;                 // row-major, 8-bit indexed images only
  uint8_t At(int x, int y) const {
    return indices[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Reads the PNG of f into out (which lives outside this frame, so that what
// was read stays defined after libpng's longjmp); false where it is none or
// is cut short.
inline bool ReadPngInto(std::FILE* f, PngFile& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.bitDepth = png_get_bit_depth(png, info);
  out.colorType = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int n = 0;
  if (png_get_PLTE(png, info, &colours, &n) != 0)
    for (int k = 0; k < n; ++k) out.palette.push_back({colours[k].red, colours[k].green, colours[k].blue});
  if (out.colorType == PNG_COLOR_TYPE_PALETTE && out.bitDepth == 8 &&
      png_get_rowbytes(png, info) == static_cast<size_t>(out.width)) {
    out.indices.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
      png_read_row(png, &out.indices[static_cast<size_t>(y) * static_cast<size_t>(out.width)], nullptr);
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The PNG file at path; ok is false (and the rest as far as it got) for a
// file that is not one or is cut short.
inline PngFile ReadPng(const std::string& path) {
  PngFile out;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  out.ok = f && ReadPngInto(f.get(), out);
  return out;
}

// Width and height of the PNG file at path; 0 x 0 when it is none.
inline std::pair<int, int> PngSize(const std::string& path) {
  const PngFile png = ReadPng(path);
  return png.ok ? std::pair{png.width, png.height} : std::pair{0, 0};
}

}  // namespace pc::testing
