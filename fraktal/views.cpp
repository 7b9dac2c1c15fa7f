// The view record and the table of the built-in views.
#include "fraktal/fraktal.h"

View CurrentView;

void SetView(long double xLeft, long double yBottom, long double width, long double height,
             long double bailOut, int16_t maxIter) {
  CurrentView.XLeft = xLeft;
  CurrentView.YTop = yBottom + height;
  CurrentView.Width = width;
  CurrentView.Height = height;
  CurrentView.BailOut = bailOut;
  CurrentView.MaxIter = maxIter;
}

namespace {

struct ViewRow {
  long double xLeft, yBottom, width, height, bailOut;
  int16_t maxIter;
};

// Row k - 1 is view k; the last row is the default overview.
constexpr ViewRow kViews[] = {
    {-0.74089L, 0.1130089L, 0.0014L, 0.005L, 5, 512},
    {-0.7454255L, 0.1139789L, 0.006L, 0.006L, 3, 256},
    {-0.7308444L, -0.160732683L, 2.5e-9L, 1.875e-9L, 4, 1536},
    {-0.73084439890625L, -0.16073268207769L, 5.7291667e-10L, 4.296875e-10L, 4, 1536},
    {-0.73084439949684L, -0.160732682655L, 1.03734e-9L, 7.79e-10L, 4, 1536},
    {-0.73084439949684L, -0.16073268317L, 1.03734e-9L, 7.79e-10L, 4, 1536},
    {-0.756L, 0.05L, 0.008L, 0.006L, 4, 1536},
    {-0.755L, 0.055L, 0.0006666666667L, 0.0005L, 4, 1536},
    {-0.755133333L, 0.05476666667L, 0.0012L, 0.0009L, 4, 1536},
    {-0.74948L, 0.0545L, 0.00070666667L, 0.00053L, 4, 1536},
    {-0.74926666667L, 0.0541L, 0.00053333333L, 0.0004L, 4, 1536},
    {-0.755143333L, 0.05536666667L, 0.00044L, 0.00033L, 4, 1536},
    {-0.755226L, 0.055432L, 0.00044L, 0.00033L, 4, 1536},
    {-0.7551L, 0.0555L, 0.00024L, 0.00018L, 4, 1536},
    {-0.781L, 0.118L, 0.01L, 0.0075L, 4, 1536},
    {-0.78L, 0.115L, 0.01L, 0.0075L, 4, 1536},
    {-0.78L, 0.12L, 0.01L, 0.0075L, 4, 1536},
    {-0.79L, 0.12L, 0.02L, 0.015L, 4, 1536},
    {-0.78L, 0.12L, 0.01L, 0.0075L, 4, 17152},
    {-0.45L, 0.62L, 0.68L, 0.51L, 4, 512},
    {0.250001L, -0.000075L, 0.0002L, 0.00015L, 4, 1536},
    {0.250001L, -0.012L, 0.032L, 0.024L, 4, 1536},
    {0.28L, 0.01L, 0.004L, 0.003L, 4, 1536},
    {0.2794L, 0.0082L, 0.0052L, 0.0039L, 4, 1536},
    {-0.2L, 1.012L, 0.08L, 0.06L, 4, 512},
    {-0.172L, 1.0256L, 0.024L, 0.018L, 4, 512},
    {-1.42L, -0.005L, 0.18L, 0.135L, 4, 64},
    {-1.36877L, 0.007L, 0.0012L, 0.0009L, 4, 512},
    {-1.42L, -0.005L, 0.18L, 0.135L, 4, 256},
    {-1.37L, 0.006L, 0.0024L, 0.0018L, 4, 512},
    {-1.37006L, 0.00727L, 0.00048L, 0.00036L, 4, 512},
    {-2, -1, 2.9L, 2, 4, 3072},
};
constexpr int kTableViews = 31;

}  // namespace

void SelectView(uint8_t number) {
  const ViewRow& r = (number >= 1 && number <= kTableViews) ? kViews[number - 1] : kViews[kTableViews];
  SetView(r.xLeft, r.yBottom, r.width, r.height, r.bailOut, r.maxIter);
}
