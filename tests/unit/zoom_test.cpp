// The zoom steps: in and out through the usual steps, never past 30 % or 300 %.
#include "browser/zoom.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbrel {
namespace {

// Zooming in from 30 % must visit the fourteen steps in order and stop at 300 %, where ZoomIn
// returns its input. The size cap of 20 bounds the loop if it never stops. Zooming out from 300 %
// must visit the same steps in reverse.
TEST(Zoom, StepsRunFrom30To300PercentAndBack) {
  const std::vector<double> steps{0.3, 0.5,  0.67, 0.8, 0.9, 1.0, 1.1,
                                  1.2, 1.33, 1.5,  1.7, 2.0, 2.4, 3.0};
  std::vector<double> up{0.3};
  while (up.size() < 20 && ZoomIn(up.back()) != up.back()) up.push_back(ZoomIn(up.back()));
  EXPECT_EQ(up, steps);
  std::vector<double> down{3.0};
  while (down.size() < 20 && ZoomOut(down.back()) != down.back())
    down.push_back(ZoomOut(down.back()));
  EXPECT_EQ(down, std::vector<double>(steps.rbegin(), steps.rend()));
}

TEST(Zoom, BetweenStepsGoesToTheNextStepThatWay) {
  EXPECT_DOUBLE_EQ(ZoomIn(1.05), 1.1);
  EXPECT_DOUBLE_EQ(ZoomOut(1.05), 1.0);
  // 1.0999 counts as 110 %, so zooming in moves past it to 120 % rather than landing on 110 %.
  EXPECT_DOUBLE_EQ(ZoomIn(1.0999), 1.2) << "a rounded 110 % is 110 %";
  // Below 30 % zooming out leaves the value while zooming in goes to the first step, and above 300
  // % zooming out goes to the last step.
  EXPECT_DOUBLE_EQ(ZoomOut(0.1), 0.1) << "below the steps, out stays";
  EXPECT_DOUBLE_EQ(ZoomIn(0.1), 0.3);
  EXPECT_DOUBLE_EQ(ZoomOut(4.0), 3.0);
}

}  // namespace
}  // namespace nimbrel
