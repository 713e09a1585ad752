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

TEST(CaptionTitle, HiddenCharactersGoAndBadBytesBecomeReplacements) {
  const struct {
    std::string title, caption;
  } cases[] = {
      {"", ""},
      {"Plain title", "Plain title"},
      {"grüße 日本 🙂", "grüße 日本 🙂"},
      {"A\aB\x1b[31mC\u202e"
       "evil.exe",
       "AB[31mCevil.exe"},
      {std::string("nul\0here", 8), "nulhere"},
      {std::string("\xff\0\xff", 3), "\uFFFD\uFFFD"},  // a NUL is removed, not replaced
      {"tab\tline\r\nend", "tablineend"},
      {"del\x7f", "del"},
      {"c1\u0080\u0085\u009f.", "c1."},
      {"\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069", ""},
      {"left\u200emark", "leftmark"},
      {"right\u200fmark", "rightmark"},
      {"arabic\u061cmark", "arabicmark"},
      {"line\u2028separator", "lineseparator"},
      {"paragraph\u2029separator", "paragraphseparator"},
      {"zero\u200bwidth", "zerowidth"},
      {"\ufeffbyte order mark", "byte order mark"},
      // Only the listed ones go: their neighbours stay.
      {"a\u2069b\u2065c\u206ad\u2027e\u202ff\u200ag\u2010h\u061bi\u00a0j",
       "ab\u2065c\u206ad\u2027e\u202ff\u200ag\u2010h\u061bi\u00a0j"},
      // Joiners stay: Persian words, Indic conjuncts and emoji sequences need them.
      {"\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645",
       "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645"},
      {"\u0915\u094d\u200d\u0937", "\u0915\u094d\u200d\u0937"},
      {"👩\u200d💻 and 👨\u200d👩\u200d👧", "👩\u200d💻 and 👨\u200d👩\u200d👧"},
      {"  spaced   out  ", "  spaced   out  "},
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
  // Characters are counted after the hidden ones are gone, and never split.
  EXPECT_EQ(CaptionTitle(Repeat("\u202eé", 200)), Repeat("é", 200));
  EXPECT_EQ(CaptionTitle(Repeat("\x01é\u200b", 201)), Repeat("é", 200) + "…");
  EXPECT_EQ(CaptionTitle(Repeat("\xff", 201)), Repeat("\uFFFD", 200) + "…");
  EXPECT_EQ(CaptionTitle(Repeat("🙂", 201)), Repeat("🙂", 200) + "…");
}

TEST(CaptionTitle, APrivateWindowsCaptionEndsWithItsMark) {
  EXPECT_EQ(WindowCaption("News", false), "Nimbrel - News");
  EXPECT_EQ(WindowCaption("News", true), "Nimbrel - News (Private)");
  // The mark stays after a title cut at its limit.
  const std::string caption = WindowCaption(std::string(300, 'x'), true);
  EXPECT_EQ(caption, "Nimbrel - " + std::string(200, 'x') + "… (Private)");
}

}  // namespace
}  // namespace nimbrel
