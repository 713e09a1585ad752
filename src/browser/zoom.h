// The page zoom steps of a browser window.
#pragma once

namespace nimbrel {

// Zoom factors, 1.0 being 100 %.
constexpr double kZoomMinimum = 0.3;
constexpr double kZoomMaximum = 3.0;

// The next step up or down from `factor` (30 %, 50 %, 67 %, 80 %, 90 %, 100 %, 110 %, 120 %,
// 133 %, 150 %, 170 %, 200 %, 240 %, 300 %). A factor between two steps goes to the nearer
// step in that direction; at the ends it stays where it is.
double ZoomIn(double factor);
double ZoomOut(double factor);

}  // namespace nimbrel
