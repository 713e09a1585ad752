#include "browser/zoom.h"

#include <array>

namespace nimbrel {
namespace {

constexpr std::array kSteps{0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.2, 1.33, 1.5, 1.7, 2.0, 2.4, 3.0};
// Factors this close to a step count as that step (a view may round what it was given).
constexpr double kSlack = 0.005;

}  // namespace

double ZoomIn(double factor) {
  for (const double step : kSteps)
    if (step > factor + kSlack) return step;
  return factor > kZoomMaximum ? factor : kZoomMaximum;
}

double ZoomOut(double factor) {
  for (auto step = kSteps.rbegin(); step != kSteps.rend(); ++step)
    if (*step < factor - kSlack) return *step;
  return factor < kZoomMinimum ? factor : kZoomMinimum;
}

}  // namespace nimbrel
