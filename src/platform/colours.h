// Colours as a reader sees them: luminance, contrast, and the choice of a readable colour from
// the desktop theme's own. Pure, no GTK.
#pragma once

namespace nimbrel {

// Red, green and blue from 0 to 1, as the display shows them (sRGB).
struct Colour {
  double red = 0;
  double green = 0;
  double blue = 0;
  bool operator==(const Colour&) const = default;
};

// The least contrast at which text reads against its ground.
constexpr double kReadableContrast = 3.0;

// The relative luminance of a colour, from 0 (black) to 1 (white).
double Luminance(const Colour& colour);
// The contrast of two colours, from 1 (the same) to 21 (black and white).
double Contrast(const Colour& a, const Colour& b);
// `a` moved toward `b` by `amount` (0: `a`, 1: `b`).
Colour Mix(const Colour& a, const Colour& b, double amount);

// `preferred` when it reads against `other` (as text on it, or as the ground of text in it);
// otherwise `preferred` moved toward `fallback` in tenths until it does, so that it keeps as
// much of its look as it can; `fallback` at the end.
Colour ReadableAgainst(const Colour& other, const Colour& preferred, const Colour& fallback);

}  // namespace nimbrel
