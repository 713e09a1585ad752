// The progress bar's range: what it takes and what it refuses.
#include "platform/progress_rules.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/failure.h"

namespace nimbrel {
namespace {

// A default range runs from 0 to 100 with the value at 0. The window's bar in the layout test
// starts the same way.
TEST(ProgressRange, StartsAtZeroOfAHundred) {
  ProgressRange bar;
  EXPECT_EQ(bar.Min(), 0);
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_EQ(bar.Value(), 0);
}

TEST(ProgressRange, ValueOutsideTheRangeIsRefusedAndChangesNothing) {
  ProgressRange bar;
  bar.SetValue(40);
  // NaN compares false against any bound, so it must be refused by a check that does not rely on
  // it being below the minimum or above the maximum. After each refusal, the value 40 and the
  // maximum 100 must be unchanged.
  for (float refused : {-1.0f, 100.5f, 1e9f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_THROW(bar.SetValue(refused), Failure) << refused;
    EXPECT_EQ(bar.Value(), 40);
    EXPECT_EQ(bar.Max(), 100);
  }
  // Both ends of the range are inclusive, so 0 and 100 are accepted after the refusals.
  bar.SetValue(0);
  bar.SetValue(100);
  EXPECT_EQ(bar.Value(), 100);
}

TEST(ProgressRange, MaximumMustLieAboveTheMinimum) {
  ProgressRange bar;
  for (float refused : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_THROW(bar.SetMax(refused), Failure) << refused;
    EXPECT_EQ(bar.Max(), 100);
  }
}

// Lowering the maximum below the current value clamps the value to the new maximum instead of
// refusing the change. Here 4000 of 5000 becomes 1 of 1, a fraction of 1.0.
TEST(ProgressRange, MaximumBelowTheValueBringsTheValueDown) {
  ProgressRange bar;
  bar.SetMax(5000);
  bar.SetValue(4000);
  bar.SetMax(1);  // a new download begins
  EXPECT_EQ(bar.Max(), 1);
  EXPECT_EQ(bar.Value(), 1);
  EXPECT_DOUBLE_EQ(bar.Fraction(), 1.0);
  // Raising the maximum again leaves the clamped value alone until it is set, and 50 of 200 then
  // gives 0.25.
  bar.SetMax(200);  // the first progress of the new download
  bar.SetValue(50);
  EXPECT_DOUBLE_EQ(bar.Fraction(), 0.25);
}

}  // namespace
}  // namespace nimbrel
