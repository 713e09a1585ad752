// Every clickable control of every window, clicked once as a person does: the click reaches
// the control through the toolkit and runs that control's command, and no other.
#include "browser/search.h"
#include "downloads/frmDownloads.h"
#include "favorites/frmFavorites.h"
#include "help/frmhelp.h"
#include "settings/frmSettings.h"
#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// LastMessage gives an empty string when no box came up, so a check can compare text whether or
// not a message was shown.
class WiringTest : public BrowserTest {
 protected:
  // What a click may change, so that each case can say what it expects.
  std::string LastMessage() { return messages.shown().empty() ? "" : messages.shown().back().text; }
};

TEST_F(WiringTest, EveryControlOfTheBrowserWindowRunsItsOwnCommand) {
  Start();
  WaitShown(*main);
  form1& second = app->NewBrowserWindow();
  // A copy of the second window's calls, compared at the end to show no click reached the wrong
  // window's engine.
  const auto second_calls = EngineOf(second).calls;
  FakeEngine& engine = EngineOf(*main);
  main->Combo1.set_text("typed");
  main->cmbsearch.get_entry()->set_text("phrase");
  // The expected search call is built with QueryAddress from the phrase typed into the search box.
  const std::string search = "Navigate:" + QueryAddress("phrase");
  using Calls = std::vector<std::string>;
  // An engine command: exactly this call on the window's own engine, and no message.
  auto asks = [&](const Calls& calls) {
    // The expected calls are copied into the check because the argument is a temporary that is
    // gone by the time the check runs; engine and messages are captured by reference, so the check
    // reads their state after the click.
    return [&, calls] {
      EXPECT_EQ(engine.calls, calls);
      EXPECT_THAT(messages.shown(), IsEmpty());
    };
  };
  struct Case {
    const char* name;
    // A reference, so each case clicks the window's own control and not a copy.
    Gtk::Widget& control;
    std::function<void()> check;  // the click's effect
  };
  // Image7 comes last and expects three windows: the main one, the second one, and the one its
  // click opens.
  const std::vector<Case> cases = {
      {"Image5", main->Image5, asks(Calls{"GoBack"})},
      {"Image4", main->Image4, asks(Calls{"GoForward"})},
      {"Image1", main->Image1, asks(Calls{"Stop"})},
      {"Image3", main->Image3, asks(Calls{"Refresh"})},
      {"Image2", main->Image2, asks(Calls{"Navigate:about:blank"})},
      {"Image8", main->Image8,
       [&] { EXPECT_EQ(LastMessage(), "Clear the history of visited pages?"); }},
      {"Image9", main->Image9, asks(Calls{"ExecWB:4,2"})},
      {"Image11", main->Image11, asks(Calls{"ExecWB:6,1"})},
      {"Image12", main->Image12, asks(Calls{"ExecWB:12,2"})},
      {"Image13", main->Image13, asks(Calls{"ExecWB:11,2"})},
      {"Image15", main->Image15, asks(Calls{"Navigate:typed"})},
      {"Label2", main->Label2, asks(Calls{"Navigate:typed"})},
      {"cmdgo", main->cmdgo, asks(Calls{"Navigate:typed"})},
      {"Image16", main->Image16, asks(Calls{search})},
      {"Label3", main->Label3, asks(Calls{search})},
      {"cmdsearch", main->cmdsearch, asks(Calls{search})},
      {"Image18", main->Image18, asks(Calls{"Navigate:" + kPromotionalPage1})},
      {"Image19", main->Image19, asks(Calls{"Navigate:" + kPromotionalPage2})},
      {"Image10", main->Image10, [&] { EXPECT_EQ(LastMessage(), "Popups will be blocked"); }},
      {"Label4", main->Label4,
       [&] { EXPECT_EQ(LastMessage(), "Are you sure you want to delete your favorites?"); }},
      {"Image17", main->Image17,
       [&] { EXPECT_EQ(LastMessage(), "Are you sure you want to delete your favorites?"); }},
      {"Image6", main->Image6,
       [&] { EXPECT_TRUE(app->FavoritesLoaded() && app->favorites().get_visible()); }},
      {"Image14", main->Image14,
       [&] { EXPECT_TRUE(app->SettingsLoaded() && app->settings().get_visible()); }},
      {"Image20", main->Image20,
       [&] { EXPECT_TRUE(app->HelpLoaded() && app->help().get_visible()); }},
      {"lblStatus", main->lblStatus,
       [&] { EXPECT_TRUE(app->DownloadsWindowLoaded() && app->downloads_window().get_visible()); }},
      {"Image7", main->Image7, [&] { EXPECT_EQ(app->BrowserWindows().size(), 3u); }},
  };
  // The status label shows the Downloads window while a download runs.
  DownloadNews running;
  running.id = 1;
  running.name = "file.bin";
  // Sent once before the loop, so a download is running during every case, including the click on
  // lblStatus.
  engine.FileDownload.emit(running);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The controls that are never shown are shown for their click, to reach their binding.
    const bool hidden = !c.control.get_visible();
    if (hidden) {
      c.control.show();
      // Waits up to five seconds for the control to be mapped, because the click is sent through
      // the toolkit and needs a mapped control to land on.
      ASSERT_TRUE(WaitUntil([&] { return c.control.get_mapped(); }, std::chrono::seconds(5)));
    }
    main->present();
    RunPending();
    // The recorded calls and the message box are reset for each case, so each check sees only what
    // its own click did.
    engine.calls.clear();
    messages = ScriptedMessageBox();
    messages.Answer(IDNO);  // Clear is asked and answered No: nothing is cleared
    Click(c.control);
    c.check();
    // Hidden again, so the window looks as before for the next case.
    if (hidden) c.control.hide();
  }
  EXPECT_EQ(EngineOf(second).calls, second_calls) << "each control acts on its own window";
}

// A picture acts on a left press and a left release over it, not on half a click, a click
// dragged off it, or another button.
TEST_F(WiringTest, OnlyAWholeLeftClickOverAPictureRunsItsCommand) {
  Start();
  WaitShown(*main);
  FakeEngine& engine = EngineOf(*main);
  // Events go straight to Image5's input window, with x and y at its centre, so each case controls
  // exactly which press and release arrive.
  GdkWindow* back = InputWindowOf(GTK_WIDGET(main->Image5.gobj()));
  const double x = gdk_window_get_width(back) / 2.0;
  const double y = gdk_window_get_height(back) / 2.0;
  struct Step {
    GdkEventType type;
    double x;
    guint button;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // In "dragged off" the release comes at -x, left of the window's origin and so outside the
  // picture.
  const std::vector<Case> cases = {
      {"release only", {{GDK_BUTTON_RELEASE, x, 1}}},
      {"dragged off", {{GDK_BUTTON_PRESS, x, 1}, {GDK_BUTTON_RELEASE, -x, 1}}},
      {"right button", {{GDK_BUTTON_PRESS, x, 3}, {GDK_BUTTON_RELEASE, x, 3}}},
      {"press only", {{GDK_BUTTON_PRESS, x, 1}}},  // the last: its release never comes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.calls.clear();
    for (const Step& step : c.steps) SendMouse(back, step.type, step.x, y, step.button);
    RunPending();
    EXPECT_THAT(engine.calls, IsEmpty());
  }
  // A whole left click at the centre, after all the refused cases, records exactly one GoBack, so
  // none of them left a command waiting.
  SendMouse(back, GDK_BUTTON_PRESS, x, y);
  SendMouse(back, GDK_BUTTON_RELEASE, x, y);
  EXPECT_THAT(engine.calls, ElementsAre("GoBack"));
}

TEST_F(WiringTest, EveryButtonOfTheFavoritesWindowRunsItsOwnCommand) {
  home.Write("work/favorites.fav", "a\r\nb\r\n");
  Start();
  main->Combo1.set_text("typed");
  Click(main->Image6);
  frmFavorites& favorites = app->favorites();
  WaitShown(favorites);
  Click(favorites.cmdAdd);
  EXPECT_THAT(favorites.Entries(), ElementsAre("a", "b", "http://"));
  Click(favorites.cmdAddSite);
  EXPECT_THAT(favorites.Entries(), ElementsAre("a", "b", "http://", "typed"));
  // With no row selected (index -1), Remove only shows its prompt, and all four entries remain.
  favorites.SetListIndex(-1);
  Click(favorites.cmdRemove);
  EXPECT_EQ(LastMessage(), "Please select a site to remove in the List and then select Remove");
  EXPECT_EQ(favorites.ListCount(), 4);
  // Command1 empties the list and the app file; Command2 unloads the window, leaving the work file
  // empty too.
  Click(favorites.Command1);
  EXPECT_EQ(LastMessage(), "Favorites Cleared!");
  EXPECT_EQ(favorites.ListCount(), 0);
  EXPECT_EQ(home.Read("app/favorites.fav"), "");
  Click(favorites.Command2);
  EXPECT_FALSE(app->FavoritesLoaded());
  EXPECT_EQ(home.Read("work/favorites.fav"), "");
}

TEST_F(WiringTest, EveryButtonOfTheSettingsWindowRunsItsOwnCommand) {
  StoreStartupPage("http://kept.example/");
  Start();
  Click(main->Image14);
  WaitShown(app->settings());
  app->settings().txtStartupPage.set_text("typed");
  // cmdBlank only fills the box with about:blank; Cancel unloads the window without storing, so
  // the stored page is kept.
  Click(app->settings().cmdBlank);
  EXPECT_EQ(app->settings().txtStartupPage.get_text(), "about:blank");
  Click(app->settings().cmdCancel);
  EXPECT_FALSE(app->SettingsLoaded());
  EXPECT_EQ(StoredStartupPage(), "http://kept.example/");

  Click(main->Image14);
  WaitShown(app->settings());
  app->settings().txtStartupPage.set_text("http://saved.example/");
  // Save stores the typed page and unloads the window; the window was reopened first, so it had
  // loaded again from the store.
  Click(app->settings().cmdSaveSettings);
  EXPECT_FALSE(app->SettingsLoaded());
  EXPECT_EQ(StoredStartupPage(), "http://saved.example/");
}

}  // namespace
}  // namespace nimbrel::test
