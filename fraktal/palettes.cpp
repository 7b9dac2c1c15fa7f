// The seven palette schemes: chains of linear ramps between strong colours.
#include "fraktal/fraktal.h"
#include "pc/runtime.h"

Palette ThePalette{};
[[maybe_unused]] const bool kFresh = rt::FreshAtEveryRun(ThePalette);

void SetPaletteEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  ThePalette[3 * index] = r;
  ThePalette[3 * index + 1] = g;
  ThePalette[3 * index + 2] = b;
}

namespace {

// One ramp: entries first .. first + length - 1, each component a function of i.
template <typename R, typename G, typename B>
void Ramp(int first, int length, R r, G g, B b) {
  for (int i = 0; i < length; ++i)
    SetPaletteEntry(static_cast<uint8_t>(first + i), static_cast<uint8_t>(r(i)), static_cast<uint8_t>(g(i)),
                    static_cast<uint8_t>(b(i)));
}

auto K(int v) {
  return [v](int) { return v; };
}
int I(int i) { return i; }
int TwoI(int i) { return 2 * i; }
int Down(int i) { return 63 - i; }
int TwoDown(int i) { return 63 - 2 * i; }
int ThreeUp(int i) { return 3 * i + 15; }

}  // namespace

void BuildPalette(uint8_t scheme) {
  switch (scheme) {
    case 1:
      Ramp(0, 64, I, I, K(0));
      Ramp(64, 64, K(63), K(63), I);
      Ramp(128, 64, Down, K(63), K(63));
      Ramp(192, 64, Down, Down, Down);
      break;
    case 2:
      Ramp(0, 64, I, K(0), I);
      Ramp(64, 64, K(63), I, K(63));
      Ramp(128, 64, Down, K(63), K(63));
      Ramp(192, 64, K(0), Down, Down);
      break;
    case 3:
      Ramp(0, 32, TwoI, TwoI, K(0));
      Ramp(32, 32, K(63), K(63), TwoI);
      Ramp(64, 32, K(63), TwoDown, K(63));
      Ramp(96, 32, K(63), K(0), TwoDown);
      Ramp(128, 32, TwoDown, TwoI, K(0));
      Ramp(160, 32, K(0), K(63), TwoI);
      Ramp(192, 32, TwoI, K(63), K(63));
      Ramp(224, 32, TwoDown, TwoDown, TwoDown);
      break;
    case 4:
      Ramp(0, 32, TwoI, TwoI, TwoI);
      Ramp(32, 32, TwoDown, K(63), K(63));
      Ramp(64, 32, TwoI, TwoDown, K(63));
      Ramp(96, 32, K(63), TwoI, TwoDown);
      Ramp(128, 32, K(63), TwoDown, K(0));
      Ramp(160, 32, TwoDown, TwoI, K(0));
      Ramp(192, 32, K(0), TwoDown, TwoI);
      Ramp(224, 32, TwoI, TwoI, Down);
      break;
    case 5:
      Ramp(0, 32, TwoI, TwoI, TwoI);
      Ramp(32, 32, Down, Down, K(63));
      Ramp(64, 32, K(31), [](int i) { return 32 - i; }, Down);
      Ramp(96, 32, [](int i) { return 32 + i; }, K(0), [](int i) { return 32 - i; });
      Ramp(128, 32, K(63), TwoI, K(0));
      Ramp(160, 32, TwoDown, K(63), TwoI);
      Ramp(192, 32, I, Down, Down);
      Ramp(224, 32, [](int i) { return 32 + i; }, [](int i) { return 32 - i; }, [](int i) { return 32 + i; });
      break;
    case 6:
      Ramp(0, 32, TwoI, I, [](int i) { return 35 - i; });
      Ramp(32, 32, Down, [](int i) { return 32 + i; }, I);
      Ramp(64, 32, K(31), Down, [](int i) { return 32 + i; });
      Ramp(96, 32, [](int i) { return 32 + i; }, [](int i) { return 32 + i; }, TwoDown);
      Ramp(128, 32, Down, Down, K(0));
      Ramp(160, 32, K(32), [](int i) { return 32 - i; }, I);
      Ramp(192, 32, [](int i) { return 32 + i; }, TwoI, [](int i) { return 32 + i; });
      Ramp(224, 32, TwoDown, TwoDown, TwoDown);
      break;
    case 7:
      Ramp(0, 16, ThreeUp, ThreeUp, ThreeUp);
      Ramp(16, 32, K(63), TwoDown, K(63));
      Ramp(48, 32, TwoDown, TwoI, K(63));
      Ramp(80, 32, TwoI, K(63), TwoDown);
      Ramp(112, 16, K(63), TwoDown, TwoI);
      Ramp(128, 32, K(63), [](int i) { return 33 - i; }, [](int i) { return 33 - i; });
      Ramp(160, 16, Down, TwoI, TwoI);
      Ramp(176, 32, [](int i) { return 46 - i; }, [](int i) { return 32 + i; }, [](int i) { return 33 - i; });
      Ramp(208, 16, TwoI, TwoDown, ThreeUp);
      Ramp(224, 16, [](int i) { return 32 - 2 * i; }, [](int i) { return 32 - 2 * i; }, Down);
      Ramp(240, 16, K(0), K(0), [](int i) { return 46 - i; });
      break;
    default:
      break;
  }
}
