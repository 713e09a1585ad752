// Addresses handed to the browser: on its command line at the start, and by later launches.
#include <functional>

#include "browser/address_box.h"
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

  // `count` distinct addresses, as a launch hands them over.
  static std::vector<std::string> Addresses(std::size_t count, const std::string& tag = "a") {
    std::vector<std::string> addresses;
    for (std::size_t i = 1; i <= count; ++i)
      addresses.push_back("http://127.0.0.1:9/" + tag + std::to_string(i) + ".html");
    return addresses;
  }
  // The box that asks before many windows open.
  static void ExpectAskedToOpen(const ScriptedMessageBox::Shown& box, std::size_t count) {
    EXPECT_EQ(box.text, "Open " + std::to_string(count) + " windows?");
    EXPECT_EQ(box.buttons, Buttons::YesNo);
    EXPECT_EQ(box.icon, Icon::Question);
    EXPECT_EQ(box.title, "Nimbrel");
  }
  // A window that was handed an address it cannot hold: shown, saying so, and loading nothing.
  void ExpectRefusedAsTooLong(form1& window, std::size_t characters) {
    EXPECT_TRUE(window.get_visible());
    EXPECT_EQ(window.lblStatus.get_text(), AddressTooLongText(characters));
    EXPECT_THAT(EngineOf(window).Navigations(), ElementsAre());
    EXPECT_LT(window.Combo1.get_text().bytes(), 100u) << "no cut address in the box";
  }

  const std::string start_page = "http://127.0.0.1:9/start.html";
};

// A scripted box that also runs `asked` as each box comes up.
class WatchedMessageBox : public ScriptedMessageBox {
 public:
  int Show(const std::string& text, Buttons buttons, Icon icon, const std::string& title) override {
    if (asked) asked();
    return ScriptedMessageBox::Show(text, buttons, icon, title);
  }
  std::function<void()> asked;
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

TEST_F(HandedAddressesTest, LaterLaunchOfMoreThanTwentyAddressesAsksFirst) {
  Start();
  // Twenty open without a word.
  app->Open(Addresses(20, "t"));
  RunPending();
  EXPECT_EQ(app->BrowserWindows().size(), 21u);
  EXPECT_TRUE(messages.shown().empty());
  // More ask once; No opens none.
  messages.Answer(IDNO);
  app->Open(Addresses(21, "n"));
  messages.Answer(IDNO);
  app->Open(Addresses(25, "n"));
  RunPending();
  EXPECT_EQ(app->BrowserWindows().size(), 21u);
  ASSERT_EQ(messages.shown().size(), 2u);
  ExpectAskedToOpen(messages.shown()[0], 21);
  ExpectAskedToOpen(messages.shown()[1], 25);
  // Yes opens them all, each on its own address.
  messages.Answer(IDYES);
  const std::vector<std::string> handed = Addresses(25, "y");
  app->Open(handed);
  RunPending();
  ASSERT_EQ(messages.shown().size(), 3u);
  ExpectAskedToOpen(messages.shown()[2], 25);
  const auto navigations = NavigationsByWindow();
  ASSERT_EQ(navigations.size(), 46u);
  for (std::size_t i = 0; i < handed.size(); ++i)
    EXPECT_THAT(navigations[21 + i], ElementsAre(handed[i]));
  ExpectStartedAndShown();
}

TEST_F(HandedAddressesTest, FirstLaunchWithMoreThanTwentyFurtherAddressesAsksOnceTheFirstIsShown) {
  const std::vector<std::string> handed = Addresses(26);
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    WatchedMessageBox box;
    bool main_shown_when_asked = false;
    std::vector<std::string> main_loaded_when_asked;
    box.asked = [&] {
      form1* first = app->MainWindow();
      ASSERT_NE(first, nullptr);
      main_shown_when_asked = first->get_visible();
      main_loaded_when_asked = EngineOf(*first).Navigations();
    };
    box.Answer(answer);
    app = std::make_unique<Application>(
        Services{engines.factory(), box, store,
                 Folders{home / "app", [this] { return home / "work"; }}, desktop});
    main = &app->Start(handed);
    RunPending();
    [&] {
      ASSERT_EQ(box.shown().size(), 1u);
      ExpectAskedToOpen(box.shown()[0], 25);
      EXPECT_TRUE(main_shown_when_asked);
      EXPECT_THAT(main_loaded_when_asked, ElementsAre(handed[0]));
      const auto navigations = NavigationsByWindow();
      ASSERT_EQ(navigations.size(), answer == IDYES ? 26u : 1u);
      for (std::size_t i = 0; i < navigations.size(); ++i)
        EXPECT_THAT(navigations[i], ElementsAre(handed[i]));
      ExpectStartedAndShown();
    }();
    // The application goes before the box it was given.
    app.reset();
    RunPending();
  }
}

TEST_F(HandedAddressesTest, AddressLongerThanTheBoxHoldsIsRefusedWhole) {
  std::string accented;
  for (int i = 0; i < 40000; ++i) accented += "\xc3\xa9";  // 40,000 characters in 80,000 bytes
  const struct {
    const char* what;
    std::string address;
    std::size_t characters;
  } cases[] = {
      {"130,000 characters", "http://127.0.0.1:9/?q=" + std::string(130000 - 22, 'a'), 130000},
      {"more bytes than the box holds", accented, 40000},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app->Open({c.address});
    RunPending();
    ExpectRefusedAsTooLong(*app->BrowserWindows().back(), c.characters);
  }
  // As long as the box holds: opened whole.
  const std::string longest = "http://127.0.0.1:9/?q=" + std::string(kAddressBoxBytes - 22, 'a');
  app->Open({longest});
  RunPending();
  form1& opened = *app->BrowserWindows().back();
  EXPECT_THAT(EngineOf(opened).Navigations(), ElementsAre(longest));
  EXPECT_EQ(opened.Combo1.get_text(), longest);
  EXPECT_EQ(app->BrowserWindows().size(), 4u);
}

TEST_F(HandedAddressesTest, AddressLongerThanTheBoxHoldsOnTheCommandLineIsRefusedInTheMainWindow) {
  StoreStartupPage(start_page);
  Start({std::string(130000, 'x'), "example.com"});
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  ExpectRefusedAsTooLong(*main, 130000);
  EXPECT_THAT(NavigationsByWindow()[1], ElementsAre("example.com"));
}

}  // namespace
}  // namespace nimbrel::test
