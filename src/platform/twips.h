// Window measures are kept in twips; the screen works in pixels (96 dots per inch).
#pragma once

namespace nimbrel {

constexpr int kTwipsPerPixel = 15;

constexpr int Px(int twips) {
  // Rounds to the nearest pixel, halves away from zero, so -120 twips is -8 pixels.
  return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                    : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
constexpr int Twips(int pixels) {
  return pixels * kTwipsPerPixel;
}

}  // namespace nimbrel
