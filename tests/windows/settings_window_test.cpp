// The settings window: its look, its load step and its three buttons.
#include "platform/controls.h"
#include "settings/frmSettings.h"
#include "support/browser_fixture.h"
#include "support/fifo.h"

namespace nimbrel::test {
namespace {

// The settings tests need nothing beyond the browser fixture.
class SettingsWindowTest : public BrowserTest {};

TEST_F(SettingsWindowTest, LooksAsDesigned) {
  Start();
  frmSettings& settings = app->settings();
  settings.present();
  RunPending();
  EXPECT_EQ(settings.get_title(), "Nimbrel - Startup Page");
  EXPECT_FALSE(settings.get_resizable());
  EXPECT_EQ(settings.lblStartupPage.get_text(), "Start-Up Page:");
  EXPECT_EQ(settings.cmdSaveSettings.get_label(), "Save Settings");
  EXPECT_EQ(settings.cmdBlank.get_label(), "Use Blank");
  EXPECT_EQ(settings.cmdCancel.get_label(), "Exit");
  struct Expect {
    Gtk::Widget& widget;
    Rect place;
  };
  // Places are in units of 15 per pixel, as the allocated-height check shows. A tolerance of 15 is
  // one pixel; for example, a height of 285 is 19 pixels.
  for (const auto& e : {Expect{settings.lblStartupPage, {0, 120, 1095, 285}},
                        Expect{settings.txtStartupPage, {1200, 120, 3375, 285}},
                        Expect{settings.cmdSaveSettings, {120, 600, 1215, 255}},
                        Expect{settings.cmdBlank, {1680, 600, 1335, 255}},
                        Expect{settings.cmdCancel, {3360, 600, 1215, 255}}}) {
    const Rect got = PlaceOf(e.widget);
    EXPECT_NEAR(got.left, e.place.left, 15);
    EXPECT_NEAR(got.top, e.place.top, 15);
    EXPECT_NEAR(got.width, e.place.width, 15);
    EXPECT_NEAR(got.height, e.place.height, 15);
    // The control really gets its designed size: nothing in it asks for more.
    EXPECT_NEAR(e.widget.get_allocated_height() * 15, e.place.height, 15);
  }
  // The client area is 4680 by 960 units, which is 312 by 64 pixels. Line1 spans at least that
  // width and sits at 480, between the text row and the buttons.
  EXPECT_EQ(ClientWidthOf(settings), 4680);
  EXPECT_EQ(ClientHeightOf(settings), 960);
  EXPECT_GE(PlaceOf(settings.Line1).width, 4680);
  EXPECT_EQ(PlaceOf(settings.Line1).top, 480);
}

TEST_F(SettingsWindowTest, ButtonsAndTheStore) {
  struct Case {
    const char* name;
    std::string stored;
    std::function<void(frmSettings&)> act;
    std::string expect_stored;
  };
  // Each case starts the application with a stored start-up page, acts on the settings window, and
  // checks what the store holds afterwards.
  const std::vector<Case> cases = {
      {"Use Blank then Exit", "http://kept/",
       [this](frmSettings& s) {
         // Use Blank only fills the box. Exit then discards the edit, so the store keeps the old
         // page.
         Click(s.cmdBlank);
         Click(s.cmdCancel);
       },
       "http://kept/"},
      {"Use Blank then Save", "http://old/",
       [this](frmSettings& s) {
         Click(s.cmdBlank);
         Click(s.cmdSaveSettings);
       },
       "about:blank"},
      {"Save an empty box", "http://old/",
       [this](frmSettings& s) {
         // An empty box is saved as an empty string, not replaced by about:blank.
         s.txtStartupPage.set_text("");
         Click(s.cmdSaveSettings);
       },
       ""},
      {"Save blanks", "",
       [this](frmSettings& s) {
         // Blanks are stored as typed, without trimming.
         s.txtStartupPage.set_text("  ");
         Click(s.cmdSaveSettings);
       },
       "  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreStartupPage(c.stored);
    Start();
    app->settings().present();
    WaitShown(app->settings());
    EXPECT_EQ(app->settings().txtStartupPage.get_text(), c.stored);
    c.act(app->settings());
    RunPending();
    // After Save or Exit, the settings window is no longer loaded.
    EXPECT_FALSE(app->SettingsLoaded());
    EXPECT_EQ(StoredStartupPage(), c.expect_stored);
    // Dropping the application lets the next case start afresh with its own stored page.
    app.reset();
  }
}

TEST_F(SettingsWindowTest, UseBlankIsInForceAtOnceWithoutSaving) {
  StoreStartupPage("http://stored/");
  Start();
  app->settings().present();
  WaitShown(*main);
  WaitShown(app->settings());
  // Use Blank takes effect at once. Image2 then navigates to about:blank while the store still
  // holds the old page and the window stays open.
  Click(app->settings().cmdBlank);
  Click(main->Image2);
  EXPECT_EQ(EngineOf(*main).Navigations().back(), "about:blank");
  EXPECT_EQ(StoredStartupPage(), "http://stored/");
  EXPECT_TRUE(app->settings().get_visible());
}

TEST_F(SettingsWindowTest, ShowingItAgainKeepsTheEdit) {
  Start();
  app->settings().present();
  WaitShown(*main);
  WaitShown(app->settings());
  app->settings().txtStartupPage.set_text("typed");
  // Showing the settings again through Image14 keeps the unsaved text.
  Click(main->Image14);
  EXPECT_EQ(app->settings().txtStartupPage.get_text(), "typed");
  EXPECT_TRUE(app->settings().get_visible());
}

TEST_F(SettingsWindowTest, CloseBoxDiscardsTheEdit) {
  StoreStartupPage("http://stored/");
  Start();
  app->settings().present();
  RunPending();
  app->settings().txtStartupPage.set_text("typed");
  // The close box unloads the window without saving.
  Close(app->settings());
  EXPECT_FALSE(app->SettingsLoaded());
  EXPECT_EQ(StoredStartupPage(), "http://stored/");
}

TEST_F(SettingsWindowTest, FailedSaveKeepsTheWindowAndTheEdit) {
  Start();
  // The store's folder cannot be made: a file stands where it should be.
  std::filesystem::create_directories(home / "config");
  home.Write("config/Nimbrel Browser", "not a folder");
  app->settings().present();
  WaitShown(app->settings());
  app->settings().txtStartupPage.set_text("http://typed/");
  Click(app->settings().cmdSaveSettings);
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_NE(messages.shown()[0].text.find(store.FilePath(kSettingsApp)), std::string::npos);
  EXPECT_EQ(messages.shown()[0].title, "Nimbrel");
  ASSERT_TRUE(app->SettingsLoaded());
  EXPECT_TRUE(app->settings().get_visible());
  EXPECT_EQ(app->settings().txtStartupPage.get_text(), "http://typed/");
}

TEST_F(SettingsWindowTest, AStoreFileThatCannotBeReadIsNeverReplaced) {
  // A pipe stands where the file should be: root may open anything, but not read a pipe as a
  // file.
  std::filesystem::create_directories(home / "config/Nimbrel Browser");
  const std::string path = store.FilePath(kSettingsApp);
  // FifoWatchdog makes a named pipe at the store's file path. made() reports whether it was
  // created.
  FifoWatchdog fifo({path});
  ASSERT_TRUE(fifo.made());
  Start();
  EXPECT_TRUE(WaitUntil([&] { return main->get_visible(); }, std::chrono::seconds(10)));
  // At start the unreadable store counts as no page: the box is empty, and the main window opens
  // on about:blank within ten seconds.
  EXPECT_EQ(app->settings().txtStartupPage.get_text(), "");
  EXPECT_THAT(EngineOf(*main).Navigations(), ::testing::ElementsAre("about:blank"));

  app->settings().present();
  app->settings().txtStartupPage.set_text("http://typed/");
  app->settings().cmdSaveSettings.grab_focus();
  // Space presses the focused Save button by keyboard.
  test::PressKey(GTK_WIDGET(app->settings().gobj()), GDK_KEY_space);
  RunPending();
  EXPECT_FALSE(fifo.rescued()) << "the store waited on the pipe";
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_THAT(messages.shown()[0].text, ::testing::HasSubstr(path));
  // The error names the path and says it is not a regular file. The pipe is still there
  // afterwards, so the store did not replace it.
  EXPECT_THAT(messages.shown()[0].text, ::testing::HasSubstr("not a regular file"));
  ASSERT_TRUE(app->SettingsLoaded());
  EXPECT_TRUE(app->settings().get_visible());
  EXPECT_EQ(app->settings().txtStartupPage.get_text(), "http://typed/");
  EXPECT_TRUE(std::filesystem::is_fifo(path));
}

}  // namespace
}  // namespace nimbrel::test
