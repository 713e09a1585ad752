/*
 * Turns display colour values into linear luminance and contrast ratios, and mixes colours
 * linearly. ReadableAgainst uses these to walk a preferred colour toward a fallback until it
 * reaches kReadableContrast.
 */
#include "platform/colours.h"

#include <algorithm>
#include <cmath>

namespace nimbrel {

double Luminance(const Colour& colour) {
  const auto linear = [](double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) +
         0.0722 * linear(colour.blue);
}

double Contrast(const Colour& a, const Colour& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The 0.05 keeps the ratio finite: black against white gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Colour Mix(const Colour& a, const Colour& b, double amount) {
  const auto mix = [amount](double x, double y) { return x + (y - x) * amount; };
  return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

Colour ReadableAgainst(const Colour& other, const Colour& preferred, const Colour& fallback) {
  // Tries amounts 0.0 to 0.9, so the preferred colour itself is checked first; the fallback is
  // returned unchecked.
  for (int tenths = 0; tenths < 10; ++tenths) {
    const Colour colour = Mix(preferred, fallback, tenths / 10.0);
    if (Contrast(colour, other) >= kReadableContrast) return colour;
  }
  return fallback;
}

}  // namespace nimbrel
