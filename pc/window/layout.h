// Where the picture goes in the window: the largest 4:3 rectangle, centred,
// black bars on the sides that are left over (a monitor shows every mode at 4:3).
#pragma once

namespace pc {

struct ViewRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ViewRect&) const = default;
};

inline ViewRect Fit4By3(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  if (static_cast<long long>(width) * 3 > static_cast<long long>(height) * 4) {
    int w = static_cast<int>(static_cast<long long>(height) * 4 / 3);
    return {(width - w) / 2, 0, w, height};
  }
  int h = static_cast<int>(static_cast<long long>(width) * 3 / 4);
  return {0, (height - h) / 2, width, h};
}

}  // namespace pc
