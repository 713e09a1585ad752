// The browser started with arguments: addresses, files and options.
#include "desktop/desktop_fixture.h"

namespace nimbrel::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Adds nothing to the fixture: each test gets its own session, server and held X connection from
// DesktopTest.
class LaunchTest : public DesktopTest {};

TEST_F(LaunchTest, AddressOpensInTheMainWindowAndTheStartupPageIsNeverAsked) {
  Page("/start.html", "Start Page");
  Page("/page.html", "Handed Page");
  StoreStartupPage(server.Url("/start.html"));
  // The start-up page is stored as well, so the request counts below show that an address argument
  // replaces it rather than opening beside it.
  auto browser = Launch({server.Url("/page.html")});
  ASSERT_TRUE(WaitForWindows({"Handed Page"})) << DescribeWindows() << browser->Errors();
  EXPECT_EQ(server.RequestCount("/page.html"), 1);
  EXPECT_EQ(server.RequestCount("/start.html"), 0);
  // Opening the page must not end the browser: it keeps running with the window shown.
  EXPECT_FALSE(browser->Ended());
}

TEST_F(LaunchTest, NoArgumentOpensTheStartupPageAsEver) {
  Page("/start.html", "Start Page");
  StoreStartupPage(server.Url("/start.html"));
  auto browser = Launch({});
  ASSERT_TRUE(WaitForWindows({"Start Page"})) << DescribeWindows() << browser->Errors();
  EXPECT_EQ(server.RequestCount("/start.html"), 1);
}

TEST_F(LaunchTest, FilesOpenByTheirPathsEachFurtherOneInANewWindow) {
  Page("/start.html", "Start Page");
  StoreStartupPage(server.Url("/start.html"));
  std::filesystem::create_directories(session.home / "pages");
  // The relative name holds a space and a '#', which must both stay part of the path, resolved
  // against the work folder the browser was started in.
  session.home.Write("work/my page #1.html", "<title>" + Named("Relative File") + "</title>");
  session.home.Write("pages/other page.html", "<title>" + Named("Absolute File") + "</title>");
  // Relative to the working folder, then absolute.
  auto browser = Launch({"my page #1.html", session.home / "pages/other page.html"});
  ASSERT_TRUE(WaitForWindows({"Relative File", "Absolute File"}))
      << DescribeWindows() << browser->Errors();
  // Both windows are the one browser's.
  const auto windows = Windows();
  // Windows() is keyed by title, so begin and rbegin are the two different windows, and equal
  // leaders mean one process made both.
  EXPECT_EQ(windows.begin()->second, windows.rbegin()->second);
  EXPECT_EQ(server.RequestCount("/start.html"), 0);
}

TEST_F(LaunchTest, OptionsPrintAndEndWithoutADisplay) {
  struct Case {
    std::vector<std::string> arguments;
    int code;
    std::string output_start;
    std::string errors_part;
  };
  // "-h" followed by an address still only prints usage. An unknown option after an address still
  // fails with code 2, and only part of its error message is checked.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: nimbrel [--private] [ADDRESS-OR-FILE...]\n", ""},
      {{"-h", "example.com"}, 0, "Usage: nimbrel", ""},
      {{"--version"}, 0, std::string("nimbrel ") + NIMBREL_VERSION + "\n", ""},
      {{"--bogus"}, 2, "", "nimbrel: unknown option '--bogus'\n"},
      {{"example.com", "-x"}, 2, "", "unknown option '-x'"},
  };
  // No display: none of these may need one.
  session.environment["DISPLAY"] = "";
  // Each case starts a fresh process in the same session. The trace names its arguments in any
  // failure message.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    auto program = Launch(c.arguments);
    // Without a display, a case that tried to open a window would fail or hang here rather than
    // print and exit.
    ASSERT_TRUE(program->WaitForExit(10s));
    EXPECT_EQ(program->ExitCode(), c.code);
    EXPECT_THAT(program->Output(), StartsWith(c.output_start));
    if (c.errors_part.empty())
      EXPECT_THAT(program->Errors(), IsEmpty());
    else
      EXPECT_THAT(program->Errors(), HasSubstr(c.errors_part));
    // Failing cases write only to the error stream; nothing of the usage text goes to output.
    if (c.code != 0) {
      EXPECT_THAT(program->Output(), IsEmpty());
    }
  }
}

}  // namespace
}  // namespace nimbrel::test
