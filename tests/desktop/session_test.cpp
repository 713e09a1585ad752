// The last session across a killed browser: the pages open when it was killed are offered at
// the next plain start, and a Yes brings them back.
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>

#include "desktop/desktop_fixture.h"
#include "session/last_session.h"

namespace nimbrel::test {
namespace {

class LastSessionDesktopTest : public DesktopTest {
 protected:
  LastSessionDesktopTest() {
    Page("/start.html", "Start Page");
    Page("/one.html", "One");
    Page("/two.html", "Two");
    StoreStartupPage(server.Url("/start.html"));
  }
  std::vector<std::string> Saved() const {
    std::string bytes;
    const std::string path = session.home / ("data/nimbrel/" + kSessionFile);
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return ReadSessionText(bytes);
  }
  // The question box the browser whose windows have `leader` shows, once it is up.
  std::optional<ShownWindow> WaitForQuestion(unsigned long leader) const {
    std::optional<ShownWindow> found;
    WaitUntil(
        [&] {
          for (const ShownWindow& window : ShownWindows())
            if (window.leader == leader && window.dialog && window.title == "Nimbrel")
              found = window;
          return found.has_value();
        },
        kShowTimeout);
    return found;
  }
};

TEST_F(LastSessionDesktopTest, PagesOfAKilledBrowserAreOfferedAndRestoredAtTheNextStart) {
  const std::vector<std::string> pages = {server.Url("/one.html"), server.Url("/two.html")};
  {
    auto killed = Launch(pages);
    ASSERT_TRUE(WaitForWindows({"One", "Two"})) << DescribeWindows() << killed->Errors();
    // Within a second of the pages showing, they are on disk.
    ASSERT_TRUE(WaitUntil([&] { return Saved() == pages; }, 5s)) << killed->Errors();
    ASSERT_EQ(kill(killed->pid(), SIGKILL), 0);
    ASSERT_TRUE(killed->WaitForExit(10s));
  }
  EXPECT_EQ(Saved(), pages);

  auto next = Launch({});
  // The start-up page shows first, then the question.
  ASSERT_TRUE(WaitForWindows({"Start Page"})) << DescribeWindows() << next->Errors();
  const unsigned long browser = Windows().begin()->second;
  const auto question = WaitForQuestion(browser);
  ASSERT_TRUE(question.has_value()) << DescribeWindows() << next->Errors();
  EXPECT_EQ(server.RequestCount("/one.html"), 1);  // nothing restored before the answer

  // Alt+Y: the question's Yes.
  SendKey(question->id, XK_y, /*alt=*/true);
  // The first page in the main window, the other in a window of its own.
  EXPECT_TRUE(WaitForWindows({"One", "Two"})) << DescribeWindows() << next->Errors();
  for (const auto& [title, leader] : Windows()) EXPECT_EQ(leader, browser) << title;
}

TEST_F(LastSessionDesktopTest, ClosingTheLastWindowLeavesNothingToRestore) {
  auto closed = Launch({server.Url("/one.html")});
  ASSERT_TRUE(WaitForWindows({"One"})) << DescribeWindows() << closed->Errors();
  ASSERT_TRUE(WaitUntil([&] { return !Saved().empty(); }, 5s)) << closed->Errors();
  for (const ShownWindow& window : ShownWindows())
    if (window.title == "Nimbrel - " + Named("One")) SendClose(window.id);
  ASSERT_TRUE(closed->WaitForExit(30s)) << DescribeWindows();
  EXPECT_EQ(closed->ExitCode(), 0) << closed->Errors();
  EXPECT_TRUE(Saved().empty());
}

}  // namespace
}  // namespace nimbrel::test
