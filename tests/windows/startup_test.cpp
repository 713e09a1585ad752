// A browser window's start-up sequence, the Go command, closing, and the application's end.
#include "settings/frmSettings.h"
#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;

// Adds nothing to BrowserTest, so each test arranges the store first (StoreStartupPage,
// home.Write) and then calls Start, because the start-up page is read during Start.
class StartupTest : public BrowserTest {};

TEST_F(StartupTest, NothingStoredOpensBlankAndKeepsTheDefaultAddress) {
  Start();
  // With nothing stored, the only navigation is to about:blank, yet the address box keeps
  // kDefaultSiteAddress rather than showing that blank address.
  EXPECT_THAT(EngineOf(*main).Navigations(), ElementsAre("about:blank"));
  EXPECT_EQ(main->Combo1.get_text(), kDefaultSiteAddress);
  EXPECT_TRUE(main->get_visible());
  EXPECT_EQ(main->AllowPopups, kTrue);
  EXPECT_EQ(main->NumberOfTimesClicked, 0);
  EXPECT_FALSE(main->popups.get_active());
  EXPECT_FALSE(main->Label5.get_visible());
  EXPECT_EQ(main->Default(), DefaultCommand::None);
  EXPECT_EQ(main->get_title(), "Nimbrel");
  // The settings window was loaded, hidden, to read the start-up page.
  ASSERT_TRUE(app->SettingsLoaded());
  EXPECT_FALSE(app->settings().get_visible());
  EXPECT_EQ(app->settings().txtStartupPage.get_text(), "");
}

TEST_F(StartupTest, StoredStartupPageIsSentExactly) {
  // Whitespace-only, padded and non-address text are each expected in both the address box and the
  // engine exactly as stored, with no trimming or checking.
  for (const std::string page : {"http://127.0.0.1:9/start.html", "   ", " x y ", "no address"}) {
    SCOPED_TRACE(page);
    StoreStartupPage(page);
    Start();
    EXPECT_EQ(main->Combo1.get_text(), page);
    EXPECT_THAT(EngineOf(*main).Navigations(), ElementsAre(page));
    // Dropping the application and the recorded engines lets the next round's Start begin as a
    // fresh run, so Navigations() holds only that round's page.
    app.reset();
    engines.made.clear();
  }
}

TEST_F(StartupTest, DamagedStoreOpensBlankAndIsNotRewritten) {
  // An unclosed section header and bytes that are not UTF-8; start-up must fall back to
  // about:blank and must not rewrite the file.
  const std::string damaged = "[Settings\nStart-Up Page=\xff\xfe broken\n\0\n";
  std::filesystem::create_directories(home / "config/Nimbrel Browser");
  home.Write("config/Nimbrel Browser/settings.ini", damaged);
  Start();
  EXPECT_THAT(EngineOf(*main).Navigations(), ElementsAre("about:blank"));
  EXPECT_EQ(home.Read("config/Nimbrel Browser/settings.ini"), damaged);
}

TEST_F(StartupTest, GoSendsTheAddressBoxTextUnchanged) {
  Start();
  WaitShown(*main);
  main->Combo1.grab_focus();
  // Combo1 has focus, so Return runs Go; empty, padded and tabbed text all reach the engine
  // unchanged.
  for (const std::string text : {"", "  example.com  ", "not an address", "a\tb"}) {
    main->Combo1.set_text(text);
    PressKey(*main, GDK_KEY_Return);  // Go
    EXPECT_EQ(EngineOf(*main).Navigations().back(), text);
  }
}

TEST_F(StartupTest, CompletedNavigationTitlesTheWindow) {
  Start();
  // Load stands for a finished navigation: the title becomes "Nimbrel - " plus the page title,
  // kept even when that title is empty.
  EngineOf(*main).Load("http://127.0.0.1/page.html", "A Page");
  EXPECT_EQ(main->get_title(), "Nimbrel - A Page");
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/page.html");
  EngineOf(*main).Load("about:blank", "");
  EXPECT_EQ(main->get_title(), "Nimbrel - ");
}

TEST_F(StartupTest, UnsavedEditIsWhatANewWindowStartsOn) {
  StoreStartupPage("http://stored/");
  Start();
  app->settings().present();
  app->settings().txtStartupPage.set_text("http://edited/");
  form1& second = app->NewBrowserWindow();
  // The new window reads the start-up page from the loaded settings window's text box, not from
  // the store, which keeps the stored value.
  EXPECT_THAT(EngineOf(second).Navigations(), ElementsAre("http://edited/"));
  EXPECT_EQ(StoredStartupPage(), "http://stored/");
}

TEST_F(StartupTest, ClosingAnyBrowserWindowUnloadsSettingsAndDiscardsTheEdit) {
  StoreStartupPage("http://stored/");
  Start();
  form1& second = app->NewBrowserWindow();
  second.show();
  app->settings().present();
  app->settings().txtStartupPage.set_text("http://edited/");
  Close(second);
  // Closing the second window unloads the settings window even though the main window stays open.
  EXPECT_FALSE(app->SettingsLoaded());
  EXPECT_FALSE(ended);
  ASSERT_EQ(app->BrowserWindows().size(), 1u);
  // The next reading loads the settings window again from the store.
  WaitShown(*main);
  // Image2 opens the start-up page, which now comes from the store again, so the discarded edit is
  // gone.
  Click(main->Image2);
  EXPECT_EQ(EngineOf(*main).Navigations().back(), "http://stored/");
  EXPECT_EQ(StoredStartupPage(), "http://stored/");
}

TEST_F(StartupTest, ClosingTheMainWindowLeavesTheOthersRunning) {
  Start();
  form1& second = app->NewBrowserWindow();
  second.show();
  Close(*main);
  EXPECT_FALSE(ended);
  // Closing the main window hands MainWindow to a remaining browser window; only closing the last
  // one ends the application.
  EXPECT_EQ(app->MainWindow(), &second);
  Close(second);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(app->Ended());
}

TEST_F(StartupTest, ClosingTheLastBrowserWindowEndsTheApplication) {
  Start();
  app->settings().present();
  // An open settings window does not keep the application running; it is unloaded as the last
  // browser window closes.
  Close(*main);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(app->SettingsLoaded());
}

TEST_F(StartupTest, StartsWithoutFavoritesOrHistoryFiles) {
  Start();
  // With no favorites or history files, Combo2's list starts empty and Label5 stays hidden.
  EXPECT_EQ(main->Combo2.get_model()->children().size(), 0u);
  EXPECT_FALSE(main->Label5.get_visible());
}

}  // namespace
}  // namespace nimbrel::test
