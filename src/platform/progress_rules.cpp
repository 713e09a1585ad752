/*
 * Checks each setting before storing it, so a rejected one throws Failure and changes nothing. The
 * negated comparisons also reject NaN.
 */
#include "platform/progress_rules.h"

#include <cmath>
#include <string>

#include "platform/failure.h"

namespace nimbrel {

void ProgressRange::SetMax(float max) {
  if (!(max > min_)) throw Failure("Invalid progress maximum " + std::to_string(max));
  max_ = max;
  if (value_ > max_) value_ = max_;
}

void ProgressRange::SetValue(float value) {
  if (!(value >= min_ && value <= max_))
    throw Failure("Invalid progress value " + std::to_string(value));
  value_ = value;
}

double ProgressRange::Fraction() const {
  // max_ always stays above min_, so the divisor is never zero.
  return static_cast<double>(value_ - min_) / static_cast<double>(max_ - min_);
}

}  // namespace nimbrel
