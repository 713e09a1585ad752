// The rules of a progress bar's range, apart from any widget.
#pragma once

namespace nimbrel {

// Minimum 0, a maximum above it and a value between the two, as single-precision numbers.
// A setting the bar does not accept throws Failure and leaves the bar as it was.
class ProgressRange {
 public:
  float Min() const { return min_; }
  float Max() const { return max_; }
  float Value() const { return value_; }

  // The maximum must lie above the minimum. It may be set below the current value, which then
  // comes down to the new maximum.
  void SetMax(float max);
  // The value must lie from the minimum to the maximum.
  void SetValue(float value);
  // The fraction of the range that is filled, 0 to 1.
  double Fraction() const;

 private:
  float min_ = 0;
  float max_ = 100;
  float value_ = 0;
};

}  // namespace nimbrel
