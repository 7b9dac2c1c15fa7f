// The host command's render, frompng and slides for the web page: the same
// code as `quarvel render`, `quarvel frompng` and `quarvel slides`, called
// from the page's tools worker (web/tools.js) on bytes instead of files.
#include <emscripten.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "quarvel/quarvel.h"

using namespace quarvel;  // NOLINT: this file is the tools' whole web face

namespace {

std::vector<std::vector<uint8_t>> outputs;
std::string error;

template <typename Work>
int Run(Work work) {
  outputs.clear();
  error.clear();
  try {
    work();
    return 0;
  } catch (const std::bad_alloc&) {
    error = "not enough memory in the page for this work";
    outputs.clear();
    return 1;
  } catch (const std::exception& e) {
    error = e.what();
    outputs.clear();
    return 1;
  }
}

}  // namespace

extern "C" {

// fraktal's picture file of a view in a palette scheme (output 0), on
// threads computing threads (1 in the one-thread build).
EMSCRIPTEN_KEEPALIVE int quarvel_tool_render(int view, int scheme, int threads) {
  return Run([&] {
    if (view < 0 || view > 255 || scheme < 0 || scheme > 255) throw quarvel::Error("view and scheme are 0 to 255");
    // The columns done, to the worker (web/tools.js), which tells the page.
    const quarvel::Picture p = quarvel::RenderView(static_cast<uint8_t>(view), static_cast<uint8_t>(scheme),
                                                   static_cast<unsigned>(threads < 1 ? 1 : threads), [](int done) {
      EM_ASM({ if (Module.onColumns) Module.onColumns($0, $1); }, done, kColumns);
    });
    outputs.push_back(quarvel::PictureFileBytes(p));
  });
}

// The picture file of a PNG or JPEG image (output 0), as `quarvel frompng`
// makes it: fit by the name --fit takes (pad, stretch, crop); dither 0 to 1.
// name: the image's file name, for the messages.
EMSCRIPTEN_KEEPALIVE int quarvel_tool_frompng(const uint8_t* image, int size, const char* name, const char* fit,
                                              float dither) {
  return Run([&] {
    const std::optional<quarvel::Fit> how = quarvel::FitNamed(fit);
    if (!how) throw quarvel::Error("fit is pad, stretch or crop");
    if (!(dither >= 0.0f && dither <= 1.0f)) throw quarvel::Error("dither is a number from 0 to 1");
    if (static_cast<uint64_t>(size) > kMaxInputBytes)
      throw quarvel::Error(std::string(name) + ": too large (" + std::to_string(size) + " bytes; at most " +
                           std::to_string(kMaxInputBytes) + ")");
    const std::vector<uint8_t> bytes(image, image + size);
    const quarvel::Rgba rgba = quarvel::DecodeImage(bytes, name);
    outputs.push_back(quarvel::PictureFileBytes(quarvel::PictureOfImage(rgba, *how, dither)));
  });
}

// diashow's slide picture (output 0) and palettes (output 1) from a picture
// file's bytes and a list of palette steps.
EMSCRIPTEN_KEEPALIVE int quarvel_tool_slides(const uint8_t* picture, int size, const char* ops) {
  return Run([&] {
    if (size != static_cast<int>(kPictureFileBytes))
      throw quarvel::Error(std::to_string(size) + " bytes, not a picture file (" +
                           std::to_string(kPictureFileBytes) + ")");
    const std::vector<quarvel::PaletteStep> steps = quarvel::ParseOps(ops);
    quarvel::Picture p;
    std::memcpy(p.palette.data(), picture, kPaletteBytes);
    std::memcpy(p.pixels.data(), picture + kPaletteBytes, kPixelBlockBytes);
    outputs.push_back(p.pixels);
    outputs.push_back(quarvel::SlidePalettes(p.palette, steps));
  });
}

EMSCRIPTEN_KEEPALIVE const uint8_t* quarvel_tool_output(int i) { return outputs.at(static_cast<size_t>(i)).data(); }
EMSCRIPTEN_KEEPALIVE int quarvel_tool_output_size(int i) { return static_cast<int>(outputs.at(static_cast<size_t>(i)).size()); }
EMSCRIPTEN_KEEPALIVE const char* quarvel_tool_error() { return error.c_str(); }

}  // extern "C"
