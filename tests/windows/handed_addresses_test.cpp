// Addresses handed to the browser: on its command line at the start, and by later launches.
#include "settings/frmSettings.h"
#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;

class HandedAddressesTest : public BrowserTest {
 protected:
  // Each browser window's navigations, first window first.
  std::vector<std::vector<std::string>> NavigationsByWindow() const {
    std::vector<std::vector<std::string>> result;
    for (form1* window : app->BrowserWindows())
      result.push_back(static_cast<FakeEngine&>(window->WebBrowser1).Navigations());
    return result;
  }
  // Every window has run its start-up sequence and is shown.
  void ExpectStartedAndShown() {
    for (form1* window : app->BrowserWindows()) {
      EXPECT_TRUE(window->get_visible());
      EXPECT_EQ(window->AllowPopups, kTrue);
      EXPECT_FALSE(window->Label5.get_visible());
    }
  }

  const std::string start_page = "http://127.0.0.1:9/start.html";
};

TEST_F(HandedAddressesTest, FirstOpensInTheMainWindowInsteadOfTheStartupPage) {
  StoreStartupPage(start_page);
  const std::vector<std::string> handed = {"file:///tmp/a%20b.html", "example.com", "two words",
                                           ""};
  Start(handed);
  ASSERT_EQ(app->BrowserWindows().size(), handed.size());
  EXPECT_EQ(app->MainWindow(), main);
  // Each window navigates once, to its own address as typed into its address box; none to the
  // start-up page.
  const auto navigations = NavigationsByWindow();
  for (std::size_t i = 0; i < handed.size(); ++i) {
    SCOPED_TRACE(handed[i]);
    EXPECT_THAT(navigations[i], ElementsAre(handed[i]));
    EXPECT_EQ(app->BrowserWindows()[i]->Combo1.get_text(), handed[i]);
  }
  ExpectStartedAndShown();
  // The start-up page was still read: the settings window is loaded, hidden.
  ASSERT_TRUE(app->SettingsLoaded());
  EXPECT_FALSE(app->settings().get_visible());
  EXPECT_EQ(app->settings().txtStartupPage.get_text(), start_page);
}

TEST_F(HandedAddressesTest, LaterLaunchOpensEachInANewWindow) {
  StoreStartupPage(start_page);
  Start();
  app->Open({"http://127.0.0.1:9/one.html", "http://127.0.0.1:9/two.html"});
  // With nothing handed, one new window as New Window makes it: on the start-up page.
  app->Open({});
  RunPending();
  EXPECT_THAT(NavigationsByWindow(),
              ElementsAre(ElementsAre(start_page), ElementsAre("http://127.0.0.1:9/one.html"),
                          ElementsAre("http://127.0.0.1:9/two.html"), ElementsAre(start_page)));
  ExpectStartedAndShown();
  EXPECT_EQ(app->MainWindow(), main);
}

}  // namespace
}  // namespace nimbrel::test
