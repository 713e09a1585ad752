// The history of visited pages and the sites' zoom, in a database of the test's own.
#include "history/history_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace nimbrel::test {
namespace {

using Pages = std::vector<HistoryPage>;
using Strings = std::vector<std::string>;

// Checks for part of a trouble message, whose full wording the tests do not pin.
bool Says(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

constexpr std::int64_t kDay = 86400;
// A fixed instant passed to Record, so rankings and ages do not depend on the clock.
constexpr std::int64_t kNow = 1800000000;

std::vector<std::string> Addresses(const std::vector<HistoryPage>& pages) {
  std::vector<std::string> addresses;
  for (const HistoryPage& page : pages) addresses.push_back(page.address);
  return addresses;
}

// The database as another program sees it.
std::int64_t Visits(const std::string& path, const std::string& address) {
  // Opens a separate read-only connection. It yields 0 whenever no row is found, which the tests
  // read as "not written yet" or "evicted".
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT visits FROM pages WHERE address = ?", -1, &query, nullptr);
  sqlite3_bind_text(query, 1, address.c_str(), -1, SQLITE_TRANSIENT);
  const std::int64_t visits = sqlite3_step(query) == SQLITE_ROW ? sqlite3_column_int64(query, 0) : 0;
  sqlite3_finalize(query);
  sqlite3_close(db);
  return visits;
}

class HistoryStoreTest : public ::testing::Test {
 protected:
  TempDir home;
  // Each test gets a fresh temporary home, so the database starts absent.
  std::string path = home / "data/nimbrel/history.sqlite";
};

TEST_F(HistoryStoreTest, VisitsAreOnDiskWithTheirTitlesAndCounts) {
  {
    HistoryStore store(path);
    store.Record("https://example.org/a", "First title", kNow);
    store.Record("https://example.org/a", "", kNow + 1);  // an empty title keeps the known one
    store.Record("https://example.org/b", "B", kNow);
    store.Retitle("https://example.org/b", "B, later");
    // Flush waits for queued records to reach the file, so the separate connection below sees
    // them; `a` counts 2 visits while Retitle left `b` at 1.
    store.Flush();
    EXPECT_EQ(Visits(path, "https://example.org/a"), 2);
    EXPECT_EQ(Visits(path, "https://example.org/b"), 1);
    EXPECT_EQ(store.Count(), 2u);
  }
  HistoryStore again(path);
  EXPECT_EQ(again.TakeTrouble(), "");
  // Both pages match "example"; `a`, with two visits and the newer one, ranks first.
  EXPECT_EQ(again.Suggest("example", 8), (Pages{{"https://example.org/a", "First title"},
                                                {"https://example.org/b", "B, later"}}));
}

TEST_F(HistoryStoreTest, WhatIsQueuedIsWrittenWithinTheMomentWithoutFlush) {
  HistoryStore store(path);
  store.Record("https://example.org/soon", "Soon", kNow);
  // Another program sees it as soon as the writer has committed, without waiting for the end.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  // Records are written by a background writer, so this polls for up to a second instead of
  // calling Flush.
  while (Visits(path, "https://example.org/soon") == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  EXPECT_EQ(Visits(path, "https://example.org/soon"), 1);
}

TEST_F(HistoryStoreTest, AVisitIsOnDiskWithinASecondAndSurvivesAKill) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The child records a visit and then waits to be killed; SIGKILL runs no destructors, so the row
  // counts only if the writer has already committed it.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    HistoryStore store(path);
    store.Record("https://example.org/kept", "Kept", kNow);
    const char done = 1;
    // The byte tells the parent that Record has returned; _exit keeps the child from running the
    // test framework's exit handling.
    if (write(ready[1], &done, 1) != 1) _exit(1);
    for (;;) pause();  // killed while the store is open, with nothing flushed or closed
  }
  char done = 0;
  // Polling starts only after the child's Record, so a zero below cannot come from reading too
  // early.
  ASSERT_EQ(read(ready[0], &done, 1), 1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (Visits(path, "https://example.org/kept") == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(Visits(path, "https://example.org/kept"), 1);
  // Reopening after the kill must report no damage and find the page.
  HistoryStore store(path);
  EXPECT_EQ(store.TakeTrouble(), "");
  EXPECT_EQ(store.Suggest("kept", 8).size(), 1u);
}

TEST_F(HistoryStoreTest, SuggestionsMatchEveryWordInTheAddressOrTheTitleRankedByUseAndRecency) {
  HistoryStore store(path);
  // Visited often two weeks ago; once yesterday; once long ago. Each doubling of the visits
  // counts as much as a week of recency.
  for (int i = 0; i < 16; ++i)
    store.Record("https://often.example/news", "Daily News", kNow - 14 * kDay);
  // By the rule above, 16 visits are 4 doublings, worth 4 weeks, against an age of 2 weeks, so
  // that page still beats the one from yesterday, and the page a year old comes last.
  store.Record("https://recent.example/news", "Fresh news", kNow - kDay);
  store.Record("https://old.example/news", "Old news", kNow - 365 * kDay);
  store.Record("https://other.example/weather", "Weather 100%", kNow);
  store.Flush();
  const struct {
    const char* typed;
    std::vector<std::string> expected;
  } cases[] = {
      {"news", {"https://often.example/news", "https://recent.example/news",
                "https://old.example/news"}},
      {"NEWS fresh", {"https://recent.example/news"}},   // title, any case
      {"recent news", {"https://recent.example/news"}},  // one word in the address, one in both
      {"100%", {"https://other.example/weather"}},       // no wildcard
      {"10_", {}},
      {"news weather", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Addresses(store.Suggest(c.typed, 8)), c.expected);
  }
  // The limit caps results even when more pages match.
  EXPECT_EQ(store.Suggest("news", 2).size(), 2u);
}

TEST_F(HistoryStoreTest, RareWordsAreFoundInAFullHistory) {
  // A cap far above the pages recorded, so nothing is evicted here.
  HistoryStore store(path, 200000);
  for (int i = 0; i < 30000; ++i)
    store.Record("https://site" + std::to_string(i % 50) + ".example/page/" + std::to_string(i),
                 "Page " + std::to_string(i), kNow - i);
  // Every other page is less than a day old, so this one, 40 days old with one visit, ranks last
  // among 30001.
  store.Record("https://quiet.example/needle", "Haystack", kNow - 40 * kDay);
  store.Flush();
  // Ranked last, so only the word index finds it in time.
  EXPECT_EQ(Addresses(store.Suggest("needle", 8)), (Strings{"https://quiet.example/needle"}));
  // "hay" matches inside the title word "Haystack".
  EXPECT_EQ(Addresses(store.Suggest("hay needle", 8)), (Strings{"https://quiet.example/needle"}));
  EXPECT_EQ(store.Suggest("page/29999", 8).size(), 1u);
  // Only 8 of the 30000 matches for "page" come back.
  EXPECT_EQ(store.Suggest("page", 8).size(), 8u);
  EXPECT_TRUE(store.Suggest("nowhere", 8).empty());
}

TEST_F(HistoryStoreTest, TheLeastRecentlyVisitedGoPastTheMost) {
  // A cap of 3 pages: recording d makes 4, and b, now the least recently visited, is removed while
  // c stays.
  HistoryStore store(path, 3);
  store.Record("https://a.example/", "", kNow - 5);
  store.Record("https://b.example/", "", kNow - 4);
  store.Record("https://c.example/", "", kNow - 3);
  store.Flush();
  store.Record("https://a.example/", "", kNow);  // visited again: now the most recent
  store.Record("https://d.example/", "", kNow - 1);
  store.Flush();
  EXPECT_EQ(store.Count(), 3u);
  // The evicted row is gone from the file, not just hidden.
  EXPECT_EQ(Visits(path, "https://b.example/"), 0);
  EXPECT_EQ(Visits(path, "https://a.example/"), 2);
  EXPECT_EQ(store.Suggest("example", 8).size(), 3u);
}

TEST_F(HistoryStoreTest, ClearForgetsEveryPageAtOnceAndKeepsTheZooms) {
  HistoryStore store(path);
  store.Record("https://example.org/secret", "Secret", kNow);
  store.SetZoom("example.org", 1.5);
  store.Flush();
  store.Clear();
  // Clear takes effect for Suggest at once, before anything is flushed.
  EXPECT_TRUE(store.Suggest("secret", 8).empty());  // before the writer has run
  store.Record("https://example.org/after", "After", kNow);
  store.Flush();
  EXPECT_EQ(store.Count(), 1u);
  EXPECT_EQ(Addresses(store.Suggest("example", 8)), (Strings{"https://example.org/after"}));
  // The raw bytes of the file no longer contain the cleared address.
  EXPECT_EQ(home.Read("data/nimbrel/history.sqlite").find("/secret"), std::string::npos);
  EXPECT_EQ(store.Zoom("example.org"), 1.5);
}

TEST_F(HistoryStoreTest, SitesKeepTheirZoomAcrossARestartUntilForgotten) {
  {
    HistoryStore store(path);
    store.SetZoom("a.example", 1.5);
    store.SetZoom("b.example", 0.8);
    store.SetZoom("c.example", 1.0);  // 100 %: nothing to keep
    store.SetZoom("", 2.0);           // no site
    EXPECT_EQ(store.Zoom("a.example"), 1.5);
  }
  {
    HistoryStore store(path);
    EXPECT_EQ(store.Zoom("a.example"), 1.5);
    EXPECT_EQ(store.Zoom("b.example"), 0.8);
    EXPECT_EQ(store.Zoom("c.example"), std::nullopt);
    EXPECT_EQ(store.Zoom(""), std::nullopt);
    store.ForgetZoom("a.example");
    // Setting 100 % removes a zoom already kept, like ForgetZoom.
    store.SetZoom("b.example", 1.0);
  }
  HistoryStore store(path);
  EXPECT_EQ(store.Zoom("a.example"), std::nullopt);
  EXPECT_EQ(store.Zoom("b.example"), std::nullopt);
}

TEST_F(HistoryStoreTest, ADamagedDatabaseIsMovedAsideOnceAndAFreshOneBegins) {
  // Enough bytes that the file cannot be read as a database.
  const std::string garbage(5000, '\x5a');
  std::filesystem::create_directories(home / "data/nimbrel");
  home.Write("data/nimbrel/history.sqlite", "not a database " + garbage);
  {
    HistoryStore store(path);
    const std::string trouble = store.TakeTrouble();
    EXPECT_TRUE(Says(trouble, "history.sqlite.damaged"));
    // TakeTrouble hands the message over once and then clears it.
    EXPECT_EQ(store.TakeTrouble(), "");  // told once
    EXPECT_EQ(home.Read("data/nimbrel/history.sqlite.damaged"), "not a database " + garbage);
    store.Record("https://example.org/", "Fresh", kNow);
    store.Flush();
    EXPECT_EQ(store.Suggest("fresh", 8).size(), 1u);
  }
  // A second damaged one is kept beside the first, which is never replaced.
  home.Write("data/nimbrel/history.sqlite", garbage);
  HistoryStore store(path);
  EXPECT_TRUE(Says(store.TakeTrouble(), "history.sqlite.damaged-1"));
  EXPECT_EQ(home.Read("data/nimbrel/history.sqlite.damaged"), "not a database " + garbage);
  EXPECT_EQ(home.Read("data/nimbrel/history.sqlite.damaged-1"), garbage);
}

TEST_F(HistoryStoreTest, ADatabaseThatCannotBeMadeKeepsNothingAndSaysWhy) {
  std::filesystem::create_directories(home / "data");
  home.Write("data/nimbrel", "a file where the folder should be");
  // A file blocks the store's folder, so it keeps nothing. Record, SetZoom and Flush still return
  // without error, and the blocking file is left as it was.
  HistoryStore store(path);
  EXPECT_TRUE(Says(store.TakeTrouble(), "cannot be kept"));
  store.Record("https://example.org/", "", kNow);
  store.SetZoom("example.org", 2.0);
  store.Flush();
  EXPECT_TRUE(store.Suggest("example", 8).empty());
  EXPECT_EQ(home.Read("data/nimbrel"), "a file where the folder should be");
}

TEST_F(HistoryStoreTest, SeveralWindowsAndProgramsRecordAtOnce) {
  // Windows of one program share a store; a second program (no session bus: each launch runs
  // on its own) opens the same file.
  HistoryStore first(path);
  HistoryStore second(path);
  constexpr int kVisits = 200;
  std::vector<std::thread> windows;
  // Four threads, two on each store, each record 200 visits spread over 10 addresses; a total of
  // 800 shows that no visit was lost to the concurrent writes.
  for (HistoryStore* store : {&first, &first, &second, &second})
    windows.emplace_back([store] {
      for (int i = 0; i < kVisits; ++i)
        store->Record("https://shared.example/" + std::to_string(i % 10), "Shared", kNow + i);
    });
  for (std::thread& window : windows) window.join();
  // Both stores are flushed, because each queues its own records.
  first.Flush();
  second.Flush();
  std::int64_t total = 0;
  for (int i = 0; i < 10; ++i) total += Visits(path, "https://shared.example/" + std::to_string(i));
  EXPECT_EQ(total, 4 * kVisits);
}

TEST(HistoryRulesTest, WhatIsRecordedAndWhichSiteAnAddressIs) {
  EXPECT_TRUE(Recordable("https://example.org/"));
  EXPECT_TRUE(Recordable("file:///home/user/page.html"));
  for (const char* address : {"about:blank", "ABOUT:blank", "data:text/html,hello", "", "no scheme"})
    EXPECT_FALSE(Recordable(address)) << address;
  // The site is the lower-cased host, without port, path, query or fragment.
  EXPECT_EQ(SiteOf("https://Example.ORG:8080/a?b#c"), "example.org");
  EXPECT_EQ(SiteOf("http://127.0.0.1/"), "127.0.0.1");
  EXPECT_EQ(SiteOf("about:blank"), "");
  EXPECT_EQ(SiteOf("not an address"), "");
  EXPECT_EQ(WordsOf("  two\twords "), (Strings{"two", "words"}));
  // Words match either the address or the title, ignoring case; all of them must match, and an
  // empty list matches nothing.
  EXPECT_TRUE(MatchesWords({"NEWS", "daily"}, "https://x/news", "The Daily"));
  EXPECT_FALSE(MatchesWords({"news", "weekly"}, "https://x/news", "The Daily"));
  EXPECT_FALSE(MatchesWords({}, "https://x/", ""));
}

}  // namespace
}  // namespace nimbrel::test
