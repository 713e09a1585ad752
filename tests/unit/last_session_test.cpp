// The last session's file and what a start does with it.
#include "session/last_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel {
namespace {

using namespace std::chrono_literals;

// Distinct numbered addresses, so order can be checked by position.
std::vector<std::string> Pages(std::size_t count) {
  std::vector<std::string> pages;
  for (std::size_t i = 0; i < count; ++i)
    pages.push_back("https://example.com/" + std::to_string(i));
  return pages;
}

TEST(LastSessionTest, TheFileGivesBackWhatWasWritten) {
  const std::vector<std::string> pages = {"https://example.com/a?b=c#d", "file:///tmp/x%20y.html",
                                          "http://127.0.0.1:8000/caf\xc3\xa9"};
  EXPECT_EQ(ReadSessionText(SessionText(pages)), pages);
  // An empty session comes back as an empty list.
  EXPECT_EQ(ReadSessionText(SessionText({})), std::vector<std::string>{});
  // Blank pages and addresses a line cannot hold are not kept.
  EXPECT_EQ(ReadSessionText(SessionText({"about:blank", "", "https://a/\nhttps://b/",
                                         "https://kept/"})),
            std::vector<std::string>{"https://kept/"});
}

TEST(LastSessionTest, DamagedOrForeignFilesGiveNothingUnsafe) {
  const std::string first = "Nimbrel session 1\n";
  struct Case {
    std::string text;
    std::vector<std::string> pages;
  };
  // Only the exact first line "Nimbrel session 1" is accepted. A line without its final newline is
  // dropped. CR before LF and blank lines are tolerated. A line with control bytes, bytes that are
  // not UTF-8, a NUL or an excessive length is skipped on its own, while the lines after it are
  // still read.
  const Case cases[] = {
      {"", {}},
      {"\x89PNG\r\n\x1a\n\0\0\0", {}},
      {"https://example.com/\n", {}},                      // no first line
      {"Nimbrel session 2\nhttps://example.com/\n", {}},  // a format this one does not know
      {first, {}},
      {"Nimbrel session 1", {}},  // cut inside its first line
      {first + "https://a/\nhttps://b", {"https://a/"}},  // a last line cut short
      {first + "https://a/\r\n\r\nhttps://b/\n", {"https://a/", "https://b/"}},
      {first + "https://a/\x01x\nhttps://\xff\xfe/\nhttps://b/\n", {"https://b/"}},
      {first + std::string(70000, 'a') + "\nhttps://b/\n", {"https://b/"}},
      {first + std::string("https://a/\0b\n", 13) + "https://b/\n", {"https://b/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 60)));
    EXPECT_EQ(ReadSessionText(c.text), c.pages);
  }
  // A huge text is read no further than the file's cap.
  std::string huge = first;
  while (huge.size() < kSessionFileCap + 100) huge += "https://example.com/page\n";
  const auto pages = ReadSessionText(huge);
  EXPECT_LE(pages.size(), kSessionFileCap / 25);
  EXPECT_FALSE(pages.empty());
}

TEST(LastSessionTest, APlainStartAsksForAtMostTwentyAndALaunchWithAddressesKeepsThem) {
  struct Case {
    std::size_t saved;
    bool addresses_given;
    bool ask;
    std::size_t offered;
    std::size_t carried;
  };
  // With no saved pages nothing is asked. A plain start asks and offers the first 20 at most,
  // carrying none. A launch given addresses asks nothing and carries every saved page, even 500.
  const Case cases[] = {
      {0, false, false, 0, 0},  {0, true, false, 0, 0},   {1, false, true, 1, 0},
      {3, false, true, 3, 0},   {20, false, true, 20, 0}, {21, false, true, 20, 0},
      {500, false, true, 20, 0}, {3, true, false, 0, 3},  {500, true, false, 0, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.saved) + (c.addresses_given ? " with addresses" : " plain"));
    const SessionStart start = DecideSessionStart(Pages(c.saved), c.addresses_given);
    EXPECT_EQ(start.ask, c.ask);
    EXPECT_EQ(start.offered.size(), c.offered);
    EXPECT_EQ(start.carried.size(), c.carried);
    // The first ones, in their order.
    const auto pages = Pages(c.saved);
    for (std::size_t i = 0; i < start.offered.size(); ++i) EXPECT_EQ(start.offered[i], pages[i]);
    // Pages carried keep the whole saved list in its order.
    if (c.carried != 0) {
      EXPECT_EQ(start.carried, pages);
    }
  }
}

TEST(LastSessionTest, TheQuestionSaysHowManyPages) {
  // "page" is singular only for one.
  EXPECT_EQ(RestoreQuestionText(1), "Restore the pages open when Nimbrel stopped?\n\n1 page");
  EXPECT_EQ(RestoreQuestionText(3), "Restore the pages open when Nimbrel stopped?\n\n3 pages");
  EXPECT_EQ(RestoreQuestionText(20), "Restore the pages open when Nimbrel stopped?\n\n20 pages");
}

TEST(LastSessionTest, WritesComeAtMostOnceASecondAndWithinOne) {
  // 100 s past the clock's epoch, so this differs from the default time point, which means "never
  // written".
  const auto start = std::chrono::steady_clock::time_point{} + 100s;
  EXPECT_EQ(SessionWriteDelay({}, start), 0ms);  // never written
  // The delay is one second minus the time since the last write, never below zero: 300 ms after a
  // write, 700 ms remain.
  EXPECT_EQ(SessionWriteDelay(start, start), 1000ms);
  EXPECT_EQ(SessionWriteDelay(start, start + 300ms), 700ms);
  EXPECT_EQ(SessionWriteDelay(start, start + 999ms), 1ms);
  EXPECT_EQ(SessionWriteDelay(start, start + 1000ms), 0ms);
  EXPECT_EQ(SessionWriteDelay(start, start + 5s), 0ms);
}

}  // namespace
}  // namespace nimbrel
