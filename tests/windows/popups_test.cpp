// Each window's pop-up switch, pages' requests for new windows, and New Window.
#include <glibmm/main.h>

#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;

// PopupsTest adds one helper to the browser fixture. It plays a page's request for a new window
// through the engine's NewWindow2 signal, so each test can read both answers that the window's
// handler writes back.
class PopupsTest : public BrowserTest {
 protected:
  // A page of `window` asks for a new window; returns what the window answered.
  std::pair<EngineObject, bool> RequestNewWindow(form1& window) {
    // This starts with no engine. The handler fills in the engine that will hold the new page, or
    // leaves it null when it cancels, as BlockedRequestOpensNothing checks.
    EngineObject ppDisp;
    bool Cancel = false;
    // The window answers through the two arguments while the signal is emitted, so the pair
    // returned below holds that answer.
    EngineOf(window).NewWindow2.emit(ppDisp, Cancel);
    return {ppDisp, Cancel};
  }
};

// Each click on Image10 flips the window's switch: the first blocks, the second allows again.
// Label5 stays visible and names the current state, and each flip shows one information box.
TEST_F(PopupsTest, ToggleTellsAndShowsTheNewSetting) {
  Start();
  WaitShown(*main);
  Click(main->Image10);
  EXPECT_TRUE(main->popups.get_active());
  EXPECT_EQ(main->AllowPopups, kFalse);
  EXPECT_TRUE(main->Label5.get_visible());
  EXPECT_EQ(main->Label5.get_text(), "Popups Blocked");
  Click(main->Image10);
  EXPECT_FALSE(main->popups.get_active());
  EXPECT_EQ(main->AllowPopups, kTrue);
  EXPECT_TRUE(main->Label5.get_visible());
  EXPECT_EQ(main->Label5.get_text(), "Popups Allowed");
  ASSERT_EQ(messages.shown().size(), 2u);
  // The blocking box and the label use different words ("Popups will be blocked" against "Popups
  // Blocked"), while the allowing box matches its label.
  EXPECT_EQ(messages.shown()[0].text, "Popups will be blocked");
  EXPECT_EQ(messages.shown()[1].text, "Popups Allowed");
  for (const auto& box : messages.shown()) {
    EXPECT_EQ(box.title, "Nimbrel");
    EXPECT_EQ(box.buttons, Buttons::OK);
    EXPECT_EQ(box.icon, Icon::Information);
  }
}

// An allowed request returns the new window's engine to the page through ppDisp. That engine is
// related to the opener's engine and registered as a browser, unlike the engine of a New Window.
TEST_F(PopupsTest, AllowedRequestOpensOneFullWindowForThePage) {
  StoreStartupPage("http://start/");
  Start();
  const auto [ppDisp, Cancel] = RequestNewWindow(*main);
  EXPECT_FALSE(Cancel);
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  form1& popup = *app->BrowserWindows()[1];
  EXPECT_EQ(ppDisp.engine, &popup.WebBrowser1);
  EXPECT_EQ(EngineOf(popup).related(), &main->WebBrowser1);
  EXPECT_TRUE(popup.WebBrowser1.RegisterAsBrowser());
  // It shows once its page is ready.
  RunPending();
  EXPECT_TRUE(popup.get_visible());
  // The pop-up loads the stored start-up page and allows pop-ups of its own. Its label stays
  // hidden until its switch is flipped.
  EXPECT_THAT(EngineOf(popup).Navigations(), ElementsAre("http://start/"));
  EXPECT_EQ(popup.AllowPopups, kTrue);
  EXPECT_FALSE(popup.Label5.get_visible());
  // No transient parent: the pop-up is not tied to the window that asked for it.
  EXPECT_EQ(popup.get_transient_for(), nullptr);
}

// With popups_say_ready false, the fake engines never send ReadyToShow on their own. The first
// pop-up gets it by hand, and the second can only show through the window's own fallback within
// five seconds.
TEST_F(PopupsTest, PopupShowsWhenItsPageIsReadyOrAfterAWhileWithoutThat) {
  engines.popups_say_ready = false;
  Start();
  RequestNewWindow(*main);
  RequestNewWindow(*main);
  ASSERT_EQ(app->BrowserWindows().size(), 3u);
  form1& ready = *app->BrowserWindows()[1];
  form1& silent = *app->BrowserWindows()[2];
  RunPending();
  // Running pending events alone does not show a pop-up whose page has not said it is ready.
  EXPECT_FALSE(ready.get_visible());
  EngineOf(ready).ReadyToShow.emit();
  RunPending();
  EXPECT_TRUE(ready.get_visible());
  EXPECT_FALSE(silent.get_visible());
  // A page whose engine never says so (its process ended first) still gets its window.
  EXPECT_TRUE(WaitUntil([&] { return silent.get_visible(); }, std::chrono::seconds(5)));
}

TEST_F(PopupsTest, PopupClosedBeforeItShowsNeverShows) {
  Start();
  RequestNewWindow(*main);
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  // Keep returns a holder that is used through ->, so the window can still be read after it has
  // left BrowserWindows.
  const auto popup = app->Keep(*app->BrowserWindows()[1]);
  // Its page closes it at once.
  EngineOf(*popup).WindowClosing.emit(true);
  RunPending();
  EXPECT_FALSE(popup->get_visible());
  EXPECT_EQ(app->BrowserWindows().size(), 1u);
}

// When blocked, the request is cancelled before anything is made. No window is added and no engine
// is made besides the main window's one, as engines.made shows.
TEST_F(PopupsTest, BlockedRequestOpensNothing) {
  Start();
  WaitShown(*main);
  Click(main->Image10);
  const auto [ppDisp, Cancel] = RequestNewWindow(*main);
  EXPECT_TRUE(Cancel);
  EXPECT_EQ(ppDisp.engine, nullptr);
  EXPECT_EQ(app->BrowserWindows().size(), 1u);
  EXPECT_EQ(engines.made.size(), 1u);
}

TEST_F(PopupsTest, EachWindowHasItsOwnSwitch) {
  Start();
  WaitShown(*main);
  Click(main->Image10);  // the main window blocks
  Click(main->Image7);   // New Window
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  form1& second = *app->BrowserWindows()[1];
  // The new window starts allowing even though the main window that made it blocks.
  EXPECT_EQ(second.AllowPopups, kTrue) << "a new window allows pop-ups whatever made it";
  EXPECT_FALSE(second.Label5.get_visible());
  EXPECT_FALSE(RequestNewWindow(second).second);
  EXPECT_TRUE(RequestNewWindow(*main).second);
  WaitShown(second);
  // Blocking in the second window leaves the main window's flag and label as they were. After it,
  // the second window refuses too.
  Click(second.Image10);
  EXPECT_EQ(main->Label5.get_text(), "Popups Blocked");
  EXPECT_EQ(main->AllowPopups, kFalse);
  EXPECT_TRUE(RequestNewWindow(second).second);
}

TEST_F(PopupsTest, NewWindowOpensOnTheStartupPageAndLeavesTheOldOneAsItWas) {
  StoreStartupPage("http://start/");
  Start();
  WaitShown(*main);
  main->cmbsearch.append("kept phrase");
  main->Combo1.set_text("kept text");
  Click(main->Image7);
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  form1& second = *app->BrowserWindows()[1];
  EXPECT_TRUE(second.get_visible());
  EXPECT_THAT(EngineOf(second).Navigations(), ElementsAre("http://start/"));
  // A window opened by New Window is not registered as a browser, unlike a pop-up's.
  EXPECT_FALSE(second.WebBrowser1.RegisterAsBrowser());
  EXPECT_EQ(main->Combo1.get_text(), "kept text");
  // The main window keeps its one appended phrase, and the new window starts with an empty list.
  EXPECT_EQ(main->cmbsearch.get_model()->children().size(), 1u);
  EXPECT_EQ(second.cmbsearch.get_model()->children().size(), 0u);
}

// The idle callback closes the asking window while the request lets pending events run. The
// request must still hand back a live engine and keep the application running.
TEST_F(PopupsTest, RequestWhoseWindowClosesMeanwhileStillCompletes) {
  Start();
  form1& second = app->NewBrowserWindow();
  second.show();
  RunPending();
  // The window closes while its request lets pending events run.
  Glib::signal_idle().connect_once([&] { Close(second); });
  const auto [ppDisp, Cancel] = RequestNewWindow(second);
  EXPECT_FALSE(Cancel);
  EXPECT_NE(ppDisp.engine, nullptr);
  // The asking window is gone, so the two left are the main window and the new pop-up.
  EXPECT_EQ(app->BrowserWindows().size(), 2u);  // the main window and the pop-up
  EXPECT_FALSE(ended);
}

// Here the only window closes mid-request. The pop-up becomes the sole window at index 0, and the
// application ends only when that window closes too.
TEST_F(PopupsTest, RequestOfTheOnlyWindowClosingMeanwhileKeepsTheApplicationRunning) {
  Start();
  Glib::signal_idle().connect_once([&] { Close(*main); });
  const auto [ppDisp, Cancel] = RequestNewWindow(*main);
  EXPECT_FALSE(Cancel);
  ASSERT_EQ(app->BrowserWindows().size(), 1u);
  EXPECT_EQ(ppDisp.engine, &app->BrowserWindows()[0]->WebBrowser1);
  RunPending();
  EXPECT_FALSE(ended) << "the pop-up's window keeps the application running";
  Close(*app->BrowserWindows()[0]);
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace nimbrel::test
