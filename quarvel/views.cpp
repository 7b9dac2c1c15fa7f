// fraktal's views and palette schemes, rendered without the screen: the same
// view table, palettes, counts and colour indices as the program's own run.
#include <cstring>

#include "fraktal/fraktal.h"
#include "fraktal/scan_colours.h"
#include "quarvel/quarvel.h"

namespace quarvel {

ViewFacts FactsOfView(uint8_t number) {
  SelectView(number);
  const View& v = CurrentView;
  const auto ld = [](auto x) { return static_cast<long double>(x); };
  return {number,
          ld(v.XLeft),
          ld(v.XLeft + v.Width),
          ld(v.YTop - v.Height),
          ld(v.YTop),
          ld(v.BailOut),
          static_cast<int>(v.MaxIter)};
}

Palette SchemePalette(uint8_t scheme) {
  ThePalette = Palette{};  // as at fraktal's start, so schemes outside 1..7 stay black
  BuildPalette(scheme);
  return ThePalette;
}

Picture RenderView(uint8_t view, uint8_t scheme, unsigned threads, Progress* progress) {
  return RenderView(view, scheme, threads, [&](int done) {
    if (progress) progress->Update(static_cast<double>(done) / kColumns);
  });
}

Picture RenderView(uint8_t view, uint8_t scheme, unsigned threads, const std::function<void(int)>& columnDone) {
  Picture picture;
  picture.palette = SchemePalette(scheme);
  SelectView(view);
  DerivePixelSizes();
  ColorDivisor = ComputeColorDivisor(CurrentView.MaxIter);
  const ScanGrid grid{CurrentView, 1, 1};
  ScanColours(
      grid, threads,
      [&](int j, const uint8_t* colours, const int16_t*) {
        std::memcpy(&picture.pixels[static_cast<size_t>(j) * kRows], colours, kRows);
        columnDone(j + 1);
      },
      [] {});
  return picture;
}

}  // namespace quarvel
