// One browser per session: later launches hand their addresses to the running one.
#include "desktop/desktop_fixture.h"

namespace nimbrel::test {
namespace {

// A session bus of the test's own, like the one a desktop session starts.
class PrivateBus {
 public:
  explicit PrivateBus(const Session& session)
      : daemon_("dbus-daemon", {"--session", "--nofork", "--print-address=1"}, session,
                session.home.path()) {
    // The daemon prints its address once it listens.
    WaitUntil([&] { return daemon_.Output().find('\n') != std::string::npos || daemon_.Ended(); },
              10s);
    const std::string output = daemon_.Output();
    address_ = output.substr(0, output.find('\n'));
  }
  const std::string& address() const { return address_; }

 private:
  Program daemon_;
  std::string address_;
};

class SingleInstanceTest : public DesktopTest {
 protected:
  SingleInstanceTest() {
    Page("/start.html", "Start Page");
    Page("/one.html", "One");
    Page("/two.html", "Two");
    StoreStartupPage(server.Url("/start.html"));
  }
  // Starts the session's first browser, on a session bus of the test's own, showing "One".
  void StartFirstOnBus() {
    bus = std::make_unique<PrivateBus>(session);
    ASSERT_FALSE(bus->address().empty());
    session.environment["DBUS_SESSION_BUS_ADDRESS"] = bus->address();
    first = Launch({server.Url("/one.html")});
    ASSERT_TRUE(WaitForWindows({"One"})) << DescribeWindows() << first->Errors();
    browser = Windows().begin()->second;
  }
  std::unique_ptr<PrivateBus> bus;
  std::unique_ptr<Program> first;  // ends before its bus
  unsigned long browser = 0;       // the leader of the first browser's windows
};

TEST_F(SingleInstanceTest, LaterLaunchesOpenNewWindowsInTheRunningBrowser) {
  ASSERT_NO_FATAL_FAILURE(StartFirstOnBus());

  // An address: handed over, and the launch ends at once.
  auto second = Launch({server.Url("/two.html")});
  ASSERT_TRUE(second->WaitForExit(10s));
  EXPECT_EQ(second->ExitCode(), 0) << second->Errors();
  EXPECT_TRUE(WaitForWindows({"One", "Two"})) << DescribeWindows() << first->Errors();
  EXPECT_EQ(server.RequestCount("/two.html"), 1);

  // Nothing: one new window, as New Window makes it.
  auto third = Launch({});
  ASSERT_TRUE(third->WaitForExit(10s));
  EXPECT_EQ(third->ExitCode(), 0) << third->Errors();
  EXPECT_TRUE(WaitForWindows({"One", "Two", "Start Page"})) << DescribeWindows() << first->Errors();

  // Every window is the first browser's.
  for (const auto& [title, leader] : Windows()) EXPECT_EQ(leader, browser) << title;
  EXPECT_FALSE(first->Ended());
}

// The browser processes that show a private window with the page `name`.
std::vector<unsigned long> PrivateWindowLeaders(const std::string& title) {
  std::vector<unsigned long> leaders;
  for (const ShownWindow& window : ShownWindows())
    if (window.title == title + " (Private)") leaders.push_back(window.leader);
  return leaders;
}

TEST_F(SingleInstanceTest, PrivateIsHandedToTheRunningBrowserToo) {
  ASSERT_NO_FATAL_FAILURE(StartFirstOnBus());

  // With an address: a private window on it in the running browser.
  auto second = Launch({"--private", server.Url("/two.html")});
  ASSERT_TRUE(second->WaitForExit(10s));
  EXPECT_EQ(second->ExitCode(), 0) << second->Errors();
  std::vector<unsigned long> leaders;
  ASSERT_TRUE(WaitUntil(
      [&] { return !(leaders = PrivateWindowLeaders("Nimbrel - " + Named("Two"))).empty(); },
      kShowTimeout))
      << DescribeWindows() << first->Errors();
  EXPECT_EQ(leaders, std::vector<unsigned long>{browser});

  // With none: a private window on the start-up page.
  auto third = Launch({"--private"});
  ASSERT_TRUE(third->WaitForExit(10s));
  EXPECT_EQ(third->ExitCode(), 0) << third->Errors();
  ASSERT_TRUE(WaitUntil(
      [&] {
        return !(leaders = PrivateWindowLeaders("Nimbrel - " + Named("Start Page"))).empty();
      },
      kShowTimeout))
      << DescribeWindows() << first->Errors();
  EXPECT_EQ(leaders, std::vector<unsigned long>{browser});
  // The window that is not private stays as it was.
  EXPECT_TRUE(WaitForWindows({"One"})) << DescribeWindows();
}

TEST_F(SingleInstanceTest, AFirstLaunchWithPrivateOpensAPrivateMainWindow) {
  auto launched = Launch({"--private", server.Url("/one.html")});
  std::vector<unsigned long> leaders;
  ASSERT_TRUE(WaitUntil(
      [&] { return !(leaders = PrivateWindowLeaders("Nimbrel - " + Named("One"))).empty(); },
      kShowTimeout))
      << DescribeWindows() << launched->Errors();
  EXPECT_EQ(leaders.size(), 1u);
  EXPECT_TRUE(Windows().empty()) << DescribeWindows();
  EXPECT_FALSE(launched->Ended());
}

TEST_F(SingleInstanceTest, WithoutASessionBusEachLaunchRunsOnItsOwn) {
  auto first = Launch({server.Url("/one.html")});
  auto second = Launch({server.Url("/two.html")});
  ASSERT_TRUE(WaitForWindows({"One", "Two"}))
      << DescribeWindows() << first->Errors() << second->Errors();
  const auto windows = Windows();
  EXPECT_NE(windows.begin()->second, windows.rbegin()->second);
  EXPECT_FALSE(first->Ended());
  EXPECT_FALSE(second->Ended());
}

}  // namespace
}  // namespace nimbrel::test
