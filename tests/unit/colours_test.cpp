// Contrast as a reader sees it, and a readable colour chosen from a theme's own.
#include "platform/colours.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

Colour Rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

const Colour kWhite = Rgb(255, 255, 255);
const Colour kBlack = Rgb(0, 0, 0);

TEST(Colours, ContrastRunsFromOneToTwentyOne) {
  const struct {
    Colour a, b;
    double contrast;
  } cases[] = {
      {kBlack, kWhite, 21.0},
      {kWhite, kBlack, 21.0},
      {kWhite, kWhite, 1.0},
      {Rgb(0, 0, 255), Rgb(192, 192, 255), 5.0},    // the light-blue strips' text
      {Rgb(255, 255, 255), Rgb(255, 0, 0), 4.0},    // the pop-up banner
      {Rgb(53, 132, 228), kWhite, 3.77},            // a light theme's selection on its base
      {Rgb(21, 83, 158), Rgb(45, 45, 45), 1.81},    // a dark theme's selection on its base
      {Rgb(118, 118, 118), kWhite, 4.54},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Contrast(c.a, c.b), c.contrast, 0.01)
        << c.a.red << "," << c.a.green << "," << c.a.blue;
}

TEST(Colours, AReadableColourKeepsAsMuchOfThePreferredOneAsItCan) {
  const Colour light_selection = Rgb(53, 132, 228), dark_selection = Rgb(21, 83, 158);
  const Colour grey = Rgb(250, 250, 250);
  const struct {
    const char* what;
    Colour ground, preferred, fallback, expected;
  } cases[] = {
      {"light theme: the selection reads as it is", kWhite, light_selection, kBlack,
       light_selection},
      // 20 % lighter reads at 2.9:1 only.
      {"dark theme: the selection 30 % lighter", Rgb(45, 45, 45), dark_selection, kWhite,
       Mix(dark_selection, kWhite, 0.3)},
      {"a ground the preferred colour matches: half way", kWhite, kWhite, kBlack,
       Mix(kWhite, kBlack, 0.5)},
      {"a fallback that does not read either", kWhite, kWhite, grey, grey},
  };
  for (const auto& c : cases) {
    const Colour chosen = ReadableAgainst(c.ground, c.preferred, c.fallback);
    EXPECT_NEAR(chosen.red, c.expected.red, 1e-9) << c.what;
    EXPECT_NEAR(chosen.green, c.expected.green, 1e-9) << c.what;
    EXPECT_NEAR(chosen.blue, c.expected.blue, 1e-9) << c.what;
  }
}

}  // namespace
}  // namespace nimbrel
