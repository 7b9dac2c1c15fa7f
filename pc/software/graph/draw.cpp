// Graphics library: pixels, lines, circles and arcs, polygon, flood and
// ellipse fills, clipped to the screen.
#include <algorithm>
#include <cmath>

#include "pc/graph/graph_internal.h"
#include "pc/pacer.h"
#include "pc/tracer.h"
#include "pc/video.h"

namespace graph {
namespace detail {

void Plot(int x, int y, int colour) {
  const Drawing& d = S().draw;
  if (x < 0 || y < 0 || x > d.maxX || y > d.maxY) return;
  pc::Pacer& cpu = pc::ThePacer();
  cpu.Busy(cpu.costs().graphPixel);
  pc::TheVideo().PutPixel(x, y, static_cast<uint8_t>(colour));
}

int Pixel(int x, int y) { return pc::TheVideo().GetPixel(x, y); }

void HLine(int x1, int x2, int y, int colour) {
  if (x1 > x2) std::swap(x1, x2);
  for (int x = x1; x <= x2; ++x) Plot(x, y, colour);
}

void DrawLine(int x1, int y1, int x2, int y2, int colour) {
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(x1, y1, colour);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

namespace {
int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }
}  // namespace

// The outline of a quadrant is one 8-connected path from the top (0, b) to
// the side (a, 0): each step goes right, down, or both, to whichever of the
// three pixels lies nearest to the true curve. Mirrored into the four
// quadrants it is closed, and every pixel is the nearest to the curve among
// its neighbours on the path.
std::vector<Offset> EllipseOutline(double a, double b) {
  std::vector<Offset> quarter;
  int ia = Round(a), ib = Round(b);
  if (a < 0.5 || b < 0.5) {
    // Degenerate: a horizontal or vertical stroke (or a point).
    for (int x = 0; x <= ia; ++x) quarter.push_back({x, 0});
    for (int y = 0; y <= ib; ++y) quarter.push_back({0, y});
  } else {
    double a2 = a * a, b2 = b * b;
    // Distance to the curve, to first order: |F| / |grad F|.
    auto distance = [&](int x, int y) {
      double f = x * x / a2 + y * y / b2 - 1.0;
      double gx = 2.0 * x / a2, gy = 2.0 * y / b2;
      double g = std::sqrt(gx * gx + gy * gy);
      return g > 0 ? std::fabs(f) / g : 1e300;
    };
    int x = 0, y = ib;
    quarter.push_back({x, y});
    while (x < ia || y > 0) {
      int bx = x, by = y;
      double best = 1e300;
      const Offset steps[3] = {{1, 0}, {1, -1}, {0, -1}};
      for (const Offset& st : steps) {
        int nx = x + st.dx, ny = y + st.dy;
        if (nx > ia || ny < 0) continue;
        double d = distance(nx, ny);
        if (d < best) {
          best = d;
          bx = nx;
          by = ny;
        }
      }
      x = bx;
      y = by;
      quarter.push_back({x, y});
    }
  }
  std::vector<Offset> all;
  for (const Offset& q : quarter) {
    all.push_back({q.dx, -q.dy});
    all.push_back({-q.dx, -q.dy});
    all.push_back({-q.dx, q.dy});
    all.push_back({q.dx, q.dy});
  }
  std::sort(all.begin(), all.end(),
            [](const Offset& l, const Offset& r) { return l.dy != r.dy ? l.dy < r.dy : l.dx < r.dx; });
  all.erase(std::unique(all.begin(), all.end(),
                        [](const Offset& l, const Offset& r) { return l.dx == r.dx && l.dy == r.dy; }),
            all.end());
  return all;
}

}  // namespace detail

using detail::S;
using detail::Trace;
using detail::TraceCall;

namespace {

// The vertical radius that makes a circle of radius r look round.
double VerticalRadius(double r) { return r * S().draw.xasp / S().draw.yasp; }

constexpr double kPi = 3.14159265358979323846;

}  // namespace

void PutPixel(int x, int y, int colour) {
  if (!detail::Ready()) return;
  detail::Plot(x, y, colour & 15);
}

int GetPixel(int x, int y) {
  if (!detail::Ready()) return 0;
  return detail::Pixel(x, y);
}

void Line(int x1, int y1, int x2, int y2) {
  TraceCall("Line", {x1, y1, x2, y2});
  if (!detail::Ready()) return;
  detail::DrawLine(x1, y1, x2, y2, S().draw.colour);
}

void Circle(int x, int y, uint16_t radius) {
  TraceCall("Circle", {x, y, radius});
  if (!detail::Ready()) return;
  for (const auto& o : detail::EllipseOutline(radius, VerticalRadius(radius)))
    detail::Plot(x + o.dx, y + o.dy, S().draw.colour);
}

void Arc(int x, int y, int startAngle, int endAngle, uint16_t radius) {
  TraceCall("Arc", {x, y, startAngle, endAngle, radius});
  if (!detail::Ready()) return;
  double a = radius, b = VerticalRadius(radius);
  int start = ((startAngle % 360) + 360) % 360;
  int end = ((endAngle % 360) + 360) % 360;
  if (end < start || (end == start && endAngle != startAngle)) end += 360;  // through 0 degrees
  auto outline = detail::EllipseOutline(a, b);
  // Angle of each outline pixel on the round circle it stands for.
  auto angleOf = [&](const detail::Offset& o) {
    double t = std::atan2(b > 0 ? -o.dy / b : 0.0, a > 0 ? o.dx / a : 0.0) * 180.0 / kPi;
    return t < 0 ? t + 360.0 : t;
  };
  // The pixels nearest to the two end points belong to the arc whatever rounding did.
  auto nearest = [&](double deg) {
    double r = deg * kPi / 180.0;
    double px = a * std::cos(r), py = -b * std::sin(r);
    size_t best = 0;
    double bestD = 1e300;
    for (size_t i = 0; i < outline.size(); ++i) {
      double d = std::hypot(outline[i].dx - px, outline[i].dy - py);
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    return best;
  };
  if (outline.empty()) return;
  size_t first = nearest(start), last = nearest(end);
  for (size_t i = 0; i < outline.size(); ++i) {
    double t = angleOf(outline[i]);
    bool in = (t >= start && t <= end) || (t + 360.0 >= start && t + 360.0 <= end);
    if (in || i == first || i == last) detail::Plot(x + outline[i].dx, y + outline[i].dy, S().draw.colour);
  }
}

void FillPoly(int numPoints, const PointType* points) {
  if (pc::TheTracer().on()) {
    std::string call = "FillPoly(" + std::to_string(numPoints);
    for (int i = 0; points && i < numPoints; ++i)
      call += (i ? " " : ": ") + std::to_string(points[i].X) + "," + std::to_string(points[i].Y);
    Trace(call + ")");
  }
  if (!detail::Ready()) return;
  if (numPoints < 2 || !points) {
    S().result = grError;
    return;
  }
  // Interior: on each row, spans between crossings of the edges (pixel
  // centres, each edge half-open at its lower end so shared vertices count once).
  int top = points[0].Y, bottom = points[0].Y;
  for (int i = 1; i < numPoints; ++i) {
    top = std::min<int>(top, points[i].Y);
    bottom = std::max<int>(bottom, points[i].Y);
  }
  int fill = detail::FillIndex();
  std::vector<double> xs;
  for (int y = top; y <= bottom; ++y) {
    xs.clear();
    for (int i = 0; i < numPoints; ++i) {
      const PointType& p = points[i];
      const PointType& q = points[(i + 1) % numPoints];
      if (p.Y == q.Y) continue;
      int y0 = std::min(p.Y, q.Y), y1 = std::max(p.Y, q.Y);
      if (y < y0 || y >= y1) continue;
      xs.push_back(p.X + static_cast<double>(y - p.Y) * (q.X - p.X) / (q.Y - p.Y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
      detail::HLine(static_cast<int>(std::ceil(xs[i])), static_cast<int>(std::floor(xs[i + 1])), y, fill);
  }
  // Outline, closed, in the drawing colour.
  for (int i = 0; i < numPoints; ++i) {
    const PointType& p = points[i];
    const PointType& q = points[(i + 1) % numPoints];
    detail::DrawLine(p.X, p.Y, q.X, q.Y, S().draw.colour);
  }
}

void FloodFill(int x, int y, int border) {
  TraceCall("FloodFill", {x, y, border});
  if (!detail::Ready()) return;
  const detail::Drawing& d = S().draw;
  int w = d.maxX + 1, h = d.maxY + 1;
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  if (detail::Pixel(x, y) == border) return;
  int fill = detail::FillIndex();
  // 4-connected region of pixels that are not the border colour, each visited once.
  std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
  auto open = [&](int px, int py) {
    return !seen[static_cast<size_t>(py) * w + px] && detail::Pixel(px, py) != border;
  };
  std::vector<std::pair<int, int>> stack{{x, y}};
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    if (!open(sx, sy)) continue;
    int l = sx, r = sx;
    while (l > 0 && open(l - 1, sy)) --l;
    while (r < w - 1 && open(r + 1, sy)) ++r;
    for (int px = l; px <= r; ++px) {
      seen[static_cast<size_t>(sy) * w + px] = 1;
      detail::Plot(px, sy, fill);
    }
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= h) continue;
      bool inRun = false;
      for (int px = l; px <= r; ++px) {
        bool o = open(px, ny);
        if (o && !inRun) stack.push_back({px, ny});
        inRun = o;
      }
    }
  }
}

void FillEllipse(int x, int y, uint16_t xRadius, uint16_t yRadius) {
  TraceCall("FillEllipse", {x, y, xRadius, yRadius});
  if (!detail::Ready()) return;
  int fill = detail::FillIndex();
  double a = xRadius, b = yRadius;
  for (int dy = -yRadius; dy <= yRadius; ++dy) {
    double t = b > 0 ? 1.0 - static_cast<double>(dy) * dy / (b * b) : 1.0;
    int half = static_cast<int>(std::floor(a * std::sqrt(std::max(t, 0.0)) + 0.5));
    detail::HLine(x - half, x + half, y + dy, fill);
  }
  for (const auto& o : detail::EllipseOutline(a, b)) detail::Plot(x + o.dx, y + o.dy, S().draw.colour);
}

}  // namespace graph
