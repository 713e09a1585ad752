// The session's downloads as the status strip and the Downloads window read them.
#include "browser/engine/rules/download_list.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

using State = DownloadState;

// Builds a news item for a fixed folder; the default total of -1 means unknown, and the cases
// expect a plain byte count then instead of a percentage.
DownloadNews News(State state, int id, const std::string& name, std::int64_t received = 0,
                  std::int64_t total = -1, const std::string& reason = "") {
  return {state, id, name, "/home/me/Downloads", received, total, reason};
}

TEST(DownloadList, NewestFirstEachUpdatedInPlaceAndEndsAreFinal) {
  DownloadList list;
  std::vector<int> changed;
  list.changed.connect([&](int id) { changed.push_back(id); });
  // Id 2 arrives after id 1, so it is listed first; the later news for id 1 updates its entry
  // rather than adding one.
  list.Update(News(State::Receiving, 1, "a.zip", 10, 100));
  list.Update(News(State::Receiving, 2, "b.zip"));
  list.Update(News(State::Receiving, 1, "a.zip", 50, 100));
  ASSERT_EQ(list.items().size(), 2u);
  EXPECT_EQ(list.items()[0].id, 2);
  EXPECT_EQ(list.items()[1].received, 50);
  // Both entries are still receiving at this point.
  EXPECT_EQ(list.Running(), 2);

  list.Update(News(State::Complete, 1, "a.zip", 100, 100));
  // Progress read before the end but told after it changes nothing.
  list.Update(News(State::Receiving, 1, "a.zip", 90, 100));
  EXPECT_EQ(list.Find(1)->state, State::Complete);
  EXPECT_EQ(list.Find(1)->received, 100);
  // Only id 2 still runs once id 1 has completed.
  EXPECT_EQ(list.Running(), 1);
  EXPECT_EQ(list.Find(3), nullptr);
  // One signal for each update that changed an entry: 1, 2, 1, then 1 for the completion; the late
  // progress after it adds none.
  EXPECT_EQ(changed, (std::vector<int>{1, 2, 1, 1}));
}

TEST(DownloadList, TextsForEveryState) {
  const struct {
    DownloadNews news;
    const char* status;
    const char* progress;
  } cases[] = {
      {News(State::Receiving, 1, "a.zip", 420, 1000), "Downloading a.zip: 42%",
       "42% of 1.0\u00a0kB"},
      {News(State::Receiving, 1, "a.zip", 5000), "Downloading a.zip: 5000 bytes", "5.0\u00a0kB"},
      // A server that sends more than it announced never shows more than 100 %.
      {News(State::Receiving, 1, "a.zip", 2000, 1000), "Downloading a.zip: 100%",
       "100% of 1.0\u00a0kB"},
      {News(State::Complete, 1, "a (1).zip", 1000, 1000),
       "Downloaded a (1).zip to /home/me/Downloads", "1.0\u00a0kB, in /home/me/Downloads"},
      {News(State::Failed, 1, "a.zip", 10, 1000, "Connection terminated"),
       "Download failed: a.zip: Connection terminated", "Failed: Connection terminated"},
      {News(State::Cancelled, 1, "a.zip", 10, 1000), "Download cancelled: a.zip", "Cancelled"},
  };
  // Each news gives both texts: StatusText for the strip, ProgressText for the window. For
  // example, 420 of 1000 bytes reads as 42% of 1.0 kB.
  for (const auto& c : cases) {
    EXPECT_EQ(StatusText(c.news), c.status);
    EXPECT_EQ(ProgressText(c.news), c.progress) << c.status;
  }
}

}  // namespace
}  // namespace nimbrel
