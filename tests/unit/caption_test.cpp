// The page's title in the caption: what a page cannot put there.
#include "browser/caption.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

TEST(CaptionTitle, ControlsBecomeBlanksAndDirectionControlsGo) {
  const struct {
    std::string title, caption;
  } cases[] = {
      {"", ""},
      {"Plain title", "Plain title"},
      {"grüße 日本 🙂", "grüße 日本 🙂"},
      {"A\aB\x1b[31mC\u202e"
       "evil.exe",
       "A B [31mCevil.exe"},
      {std::string("nul\0here", 8), "nul here"},
      {"tab\tline\r\nend", "tab line  end"},
      {"del\x7f", "del "},
      {"c1\u0080\u0085\u009f.", "c1   ."},
      {"\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069", ""},
      {"a\u2069b\u2065c\u206ad\u2029e", "ab\u2065c\u206ad\u2029e"},  // only the listed ones go
      {"bad \xff byte, cut \xe6\x97", "bad \uFFFD byte, cut \uFFFD\uFFFD"},
      {"overlong \xc0\xaf, surrogate \xed\xa0\x80",
       "overlong \uFFFD\uFFFD, surrogate \uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptionTitle(c.title), c.caption) << c.title;
}

TEST(CaptionTitle, LongTitlesAreCutAt200Characters) {
  EXPECT_EQ(CaptionTitle(Repeat("x", 200)), Repeat("x", 200));
  EXPECT_EQ(CaptionTitle(Repeat("x", 201)), Repeat("x", 200) + "…");
  EXPECT_EQ(CaptionTitle(Repeat("日", 1'000'000)), Repeat("日", 200) + "…");
  // Characters are counted after the direction controls are gone, and never split.
  EXPECT_EQ(CaptionTitle(Repeat("\u202eé", 200)), Repeat("é", 200));
  EXPECT_EQ(CaptionTitle(Repeat("🙂", 201)), Repeat("🙂", 200) + "…");
}

}  // namespace
}  // namespace nimbrel
