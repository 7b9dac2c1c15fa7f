// PNG and JPEG files (libpng, libjpeg-turbo), scaling, and quantisation to a
// 6-bit palette of 256 colours (libimagequant).
#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>
#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "pc/render.h"
#include "quarvel/quarvel.h"

namespace quarvel {

namespace {

void PngWriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}

[[noreturn]] void PngFail(png_structp, png_const_charp message) { throw Error(std::string("PNG: ") + message); }

// Images up to 100 megapixels (400 MB decoded) are taken.
bool SizeAccepted(unsigned width, unsigned height) {
  return width <= 100000 && height <= 100000 && uint64_t{width} * height <= 100'000'000;
}

Rgba DecodePng(const std::vector<uint8_t>& bytes, const std::string& name) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    throw Error(name + ": not a readable PNG (" + image.message + ")");
  image.format = PNG_FORMAT_RGBA;
  Rgba out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  if (!SizeAccepted(image.width, image.height)) {
    png_image_free(&image);
    throw Error(name + ": too large (" + std::to_string(image.width) + " x " + std::to_string(image.height) + ")");
  }
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
    throw Error(name + ": not a readable PNG (" + image.message + ")");
  return out;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  e->mgr.format_message(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

// A warning means damaged data (a truncated file, a corrupt scan): the image
// is refused with it rather than shown with grey or garbled parts. Trace
// messages (levels from 1 on) are ignored.
void JpegWarning(j_common_ptr cinfo, int level) {
  if (level < 0) JpegFail(cinfo);
}

// A progressive image has a handful of scans; one that repeats scans without
// end costs a pass over the whole image each, so it is refused past this many.
constexpr int kMaxJpegScans = 64;

void JpegProgress(j_common_ptr cinfo) {
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number <= kMaxJpegScans) return;
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  std::snprintf(e->message, JMSG_LENGTH_MAX, "more than %d scans", kMaxJpegScans);
  std::longjmp(e->jump, 1);
}

// The EXIF orientation (1..8) of an APP1 marker's data, 1 when there is none.
int ExifOrientation(const uint8_t* data, size_t size) {
  if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
  const uint8_t* tiff = data + 6;
  const size_t n = size - 6;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  const auto u16 = [&](size_t at) -> unsigned {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  const auto u32 = [&](size_t at) -> size_t { return little ? u16(at) | size_t{u16(at + 2)} << 16 : size_t{u16(at)} << 16 | u16(at + 2); };
  const size_t ifd = u32(4);
  if (ifd + 2 > n) return 1;
  const unsigned entries = u16(ifd);
  for (unsigned e = 0; e < entries; ++e) {
    const size_t at = ifd + 2 + 12 * size_t{e};
    if (at + 12 > n) break;
    if (u16(at) == 0x0112) {
      const unsigned v = u16(at + 8);
      return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
    }
  }
  return 1;
}

// The image turned upright as its EXIF orientation says (2..8: mirrored
// and/or rotated as stored by the camera).
Rgba Orient(const Rgba& in, int orientation) {
  if (orientation <= 1) return in;
  const bool swap = orientation >= 5;
  Rgba out;
  out.width = swap ? in.height : in.width;
  out.height = swap ? in.width : in.height;
  out.pixels.resize(in.pixels.size());
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int sx = x, sy = y;  // the source pixel shown at (x, y)
      switch (orientation) {
        case 2: sx = in.width - 1 - x; break;
        case 3: sx = in.width - 1 - x; sy = in.height - 1 - y; break;
        case 4: sy = in.height - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = in.height - 1 - x; break;
        case 7: sx = in.width - 1 - y; sy = in.height - 1 - x; break;
        case 8: sx = in.width - 1 - y; sy = x; break;
        default: break;
      }
      std::memcpy(&out.pixels[(static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 4],
                  &in.pixels[(static_cast<size_t>(sy) * static_cast<size_t>(in.width) + static_cast<size_t>(sx)) * 4], 4);
    }
  return out;
}

// Kept free of C++ objects with destructors between setjmp and longjmp.
bool DecodeJpegInto(const std::vector<uint8_t>& bytes, Rgba& out, int& orientation, char* message) {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegWarning;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = JpegProgress;
  if (setjmp(err.jump)) {
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && orientation == 1) orientation = ExifOrientation(m->data, m->data_length);
  // CMYK, and YCCK (Adobe's transform of it), come out as CMYK: four bytes a
  // pixel, made RGBA below.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  if (!SizeAccepted(cinfo.image_width, cinfo.image_height)) {
    std::snprintf(message, JMSG_LENGTH_MAX, "too large (%u x %u)", cinfo.image_width, cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &out.pixels[static_cast<size_t>(cinfo.output_scanline) * static_cast<size_t>(out.width) * 4];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  if (cmyk) {
    // Each of red, green, blue is what its ink (cyan, magenta, yellow) and the
    // black leave of the light: 255 (1 - C)(1 - K) and so on. Files with
    // Adobe's marker hold the inks inverted (255 for none), as Photoshop
    // saves them; others hold the inks as they are.
    const bool inverted = cinfo.saw_Adobe_marker;
    for (size_t i = 0; i < out.pixels.size(); i += 4) {
      uint8_t* p = &out.pixels[i];
      unsigned left[4];  // 255 (1 - ink)
      for (int c = 0; c < 4; ++c) left[c] = inverted ? p[c] : 255u - p[c];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((left[c] * left[3] + 127) / 255);
      p[3] = 255;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// One axis of a resampling: for each output position, the source positions
// and their weights (a triangle filter as wide as the scale, so a reduction
// averages every source pixel it covers).
struct Taps {
  std::vector<int> first;
  std::vector<std::vector<float>> weights;
};

Taps AxisTaps(int src, int dst, double offset, double scale) {
  Taps t;
  const double radius = std::max(1.0, 1.0 / scale);
  for (int o = 0; o < dst; ++o) {
    const double centre = (o + 0.5) / scale + offset - 0.5;
    const int lo = std::max(0, static_cast<int>(std::floor(centre - radius)) + 1);
    const int hi = std::min(src - 1, static_cast<int>(std::ceil(centre + radius)) - 1);
    std::vector<float> w;
    double sum = 0;
    for (int s = lo; s <= hi; ++s) {
      const double weight = std::max(0.0, 1.0 - std::abs(s - centre) / radius);
      w.push_back(static_cast<float>(weight));
      sum += weight;
    }
    if (w.empty() || sum <= 0) {  // beyond the edge: the nearest source pixel
      const int s = std::clamp(static_cast<int>(std::lround(centre)), 0, src - 1);
      t.first.push_back(s);
      t.weights.push_back({1.0f});
      continue;
    }
    for (auto& x : w) x = static_cast<float>(x / sum);
    t.first.push_back(lo);
    t.weights.push_back(std::move(w));
  }
  return t;
}

// The image scaled into a dw x dh region of a 1024 x 768 canvas at (dx, dy),
// from the source window starting at (sx, sy) of sw x sh pixels. Colours are
// premultiplied by alpha, so transparent parts come out black.
void Resample(const Rgba& in, double sx, double sy, double sw, double sh, int dx, int dy, int dw, int dh,
              std::vector<float>& canvas) {
  const Taps tx = AxisTaps(in.width, dw, sx, dw / sw);
  const Taps ty = AxisTaps(in.height, dh, sy, dh / sh);
  // Horizontal pass into a float image of dw x in.height.
  std::vector<float> mid(static_cast<size_t>(dw) * static_cast<size_t>(in.height) * 3);
  for (int y = 0; y < in.height; ++y) {
    const uint8_t* row = &in.pixels[static_cast<size_t>(y) * static_cast<size_t>(in.width) * 4];
    for (int x = 0; x < dw; ++x) {
      float acc[3] = {0, 0, 0};
      const auto& w = tx.weights[static_cast<size_t>(x)];
      for (size_t k = 0; k < w.size(); ++k) {
        const uint8_t* p = row + static_cast<size_t>(tx.first[static_cast<size_t>(x)] + static_cast<int>(k)) * 4;
        const float a = p[3] / 255.0f;
        for (int c = 0; c < 3; ++c) acc[c] += w[k] * p[c] * a;
      }
      float* m = &mid[(static_cast<size_t>(y) * static_cast<size_t>(dw) + static_cast<size_t>(x)) * 3];
      for (int c = 0; c < 3; ++c) m[c] = acc[c];
    }
  }
  for (int y = 0; y < dh; ++y) {
    const auto& w = ty.weights[static_cast<size_t>(y)];
    for (int x = 0; x < dw; ++x) {
      float acc[3] = {0, 0, 0};
      for (size_t k = 0; k < w.size(); ++k) {
        const size_t sy2 = static_cast<size_t>(ty.first[static_cast<size_t>(y)] + static_cast<int>(k));
        const float* m = &mid[(sy2 * static_cast<size_t>(dw) + static_cast<size_t>(x)) * 3];
        for (int c = 0; c < 3; ++c) acc[c] += w[k] * m[c];
      }
      float* o = &canvas[(static_cast<size_t>(dy + y) * kColumns + static_cast<size_t>(dx + x)) * 3];
      for (int c = 0; c < 3; ++c) o[c] = acc[c];
    }
  }
}

struct LiqDeleter {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
  void operator()(liq_image* p) const { liq_image_destroy(p); }
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};

}  // namespace

std::vector<uint8_t> IndexedPng(const Picture& picture, int width) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, nullptr);
  png_infop info = png_create_info_struct(png);
  try {
    png_set_write_fn(png, &out, PngWriteToVector, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), kRows, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int k = 0; k < 256; ++k)
      colours[k] = {pc::Widen6(picture.palette[3 * k]), pc::Widen6(picture.palette[3 * k + 1]),
                    pc::Widen6(picture.palette[3 * k + 2])};
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(width));
    for (int q = 0; q < kRows; ++q) {
      for (int x = 0; x < width; ++x) {
        const int p = static_cast<int>(static_cast<long>(x) * kColumns / width);
        row[static_cast<size_t>(x)] = picture.pixels[static_cast<size_t>(p) * kRows + static_cast<size_t>(q)];
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  } catch (...) {
    png_destroy_write_struct(&png, &info);
    throw;
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

Rgba DecodeImage(const std::vector<uint8_t>& bytes, const std::string& name) {
  static const uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= 8 && std::equal(kPngMagic, kPngMagic + 8, bytes.begin())) return DecodePng(bytes, name);
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    Rgba out;
    char message[JMSG_LENGTH_MAX] = {};
    int orientation = 1;
    if (!DecodeJpegInto(bytes, out, orientation, message)) throw Error(name + ": not a readable JPEG (" + message + ")");
    return Orient(out, orientation);
  }
  throw Error(name + ": neither a PNG nor a JPEG image");
}

std::optional<Fit> FitNamed(std::string_view name) {
  if (name == "pad") return Fit::Pad;
  if (name == "stretch") return Fit::Stretch;
  if (name == "crop") return Fit::Crop;
  return std::nullopt;
}

Picture PictureOfImage(const Rgba& image, Fit fit, float dither) {
  if (image.width <= 0 || image.height <= 0) throw Error("the image is empty");
  // Where the image goes on the canvas and which part of it is used.
  double sx = 0, sy = 0, sw = image.width, sh = image.height;
  int dx = 0, dy = 0, dw = kColumns, dh = kRows;
  const double imageShape = static_cast<double>(image.width) / image.height;
  const double canvasShape = static_cast<double>(kColumns) / kRows;
  if (fit == Fit::Pad) {
    if (imageShape > canvasShape)
      dh = std::max(1, static_cast<int>(std::lround(kColumns / imageShape)));
    else
      dw = std::max(1, static_cast<int>(std::lround(kRows * imageShape)));
    dx = (kColumns - dw) / 2;
    dy = (kRows - dh) / 2;
  } else if (fit == Fit::Crop) {
    if (imageShape > canvasShape) {
      sw = image.height * canvasShape;
      sx = (image.width - sw) / 2;
    } else {
      sh = image.width / canvasShape;
      sy = (image.height - sh) / 2;
    }
  }
  std::vector<float> canvas(kPixelBlockBytes * 3, 0.0f);
  Resample(image, sx, sy, sw, sh, dx, dy, dw, dh, canvas);
  std::vector<uint8_t> rgba(kPixelBlockBytes * 4);
  for (size_t i = 0; i < kPixelBlockBytes; ++i) {
    for (int c = 0; c < 3; ++c)
      rgba[4 * i + static_cast<size_t>(c)] =
          static_cast<uint8_t>(std::clamp(std::lround(canvas[3 * i + static_cast<size_t>(c)]), 0L, 255L));
    rgba[4 * i + 3] = 255;
  }

  std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
  if (!attr) throw Error("the quantisation library cannot start");
  liq_set_max_colors(attr.get(), 256);
  liq_set_min_posterization(attr.get(), 2);  // six bits a component, as the colour registers hold
  std::unique_ptr<liq_image, LiqDeleter> img(liq_image_create_rgba(attr.get(), rgba.data(), kColumns, kRows, 0));
  if (!img) throw Error("the quantisation library refused the image");
  liq_result* raw = nullptr;
  if (liq_image_quantize(img.get(), attr.get(), &raw) != LIQ_OK || !raw) throw Error("the image cannot be quantised");
  std::unique_ptr<liq_result, LiqDeleter> result(raw);
  liq_set_dithering_level(result.get(), dither);
  std::vector<uint8_t> indexed(kPixelBlockBytes);
  if (liq_write_remapped_image(result.get(), img.get(), indexed.data(), indexed.size()) != LIQ_OK)
    throw Error("the image cannot be quantised");
  const liq_palette* pal = liq_get_palette(result.get());
  Picture picture;
  for (unsigned k = 0; k < pal->count && k < 256; ++k) {
    picture.palette[3 * k] = static_cast<uint8_t>(pal->entries[k].r >> 2);
    picture.palette[3 * k + 1] = static_cast<uint8_t>(pal->entries[k].g >> 2);
    picture.palette[3 * k + 2] = static_cast<uint8_t>(pal->entries[k].b >> 2);
  }
  for (int q = 0; q < kRows; ++q)
    for (int p = 0; p < kColumns; ++p)
      picture.pixels[static_cast<size_t>(p) * kRows + static_cast<size_t>(q)] =
          indexed[static_cast<size_t>(q) * kColumns + static_cast<size_t>(p)];
  return picture;
}

}  // namespace quarvel
