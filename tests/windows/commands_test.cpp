// The address box and the toolbar's commands, each on its own window's engine.
#include "platform/failure.h"
#include "settings/frmSettings.h"
#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;

class CommandsTest : public BrowserTest {};

// Enter sends an empty text, a plain host and text with inner and outer spaces, each untrimmed and
// adding one navigation. The count of 4 is these three plus the one made at start-up.
TEST_F(CommandsTest, EnterInTheAddressBoxSendsExactlyItsText) {
  Start();
  main->Combo1.grab_focus();
  for (const std::string text : {"", "example.com", "  two words "}) {
    main->Combo1.set_text(text);
    PressKey(*main, GDK_KEY_Return);
    EXPECT_EQ(EngineOf(*main).Navigations().back(), text);
    EXPECT_EQ(main->Combo1.get_text(), text) << "no line break reaches the box";
  }
  EXPECT_EQ(EngineOf(*main).Navigations().size(), 4u) << "one navigation per Enter";
}

// The boxes' key handlers take Enter only: cursor keys and typing edit the box as usual.
TEST_F(CommandsTest, CursorKeysAndTypingReachTheAddressAndSearchBoxes) {
  Start();
  WaitShown(*main);
  for (Gtk::Entry* box : {&main->Combo1, main->cmbsearch.get_entry()}) {
    box->set_text("ac");
    box->grab_focus();
    // From "ac", End then Left places the cursor between a and c, b makes "abc", Home then x makes
    // "xabc". A key taken by the handler would change that result.
    for (guint key : {GDK_KEY_End, GDK_KEY_Left, GDK_KEY_b, GDK_KEY_Home, GDK_KEY_x})
      PressKey(*main, key);
    EXPECT_EQ(box->get_text(), "xabc");
  }
  EXPECT_EQ(EngineOf(*main).Navigations().size(), 1u) << "only the start-up navigation";
}

TEST_F(CommandsTest, IgnoredFailuresLeaveTheWindowAsItWas) {
  Start();
  // The pictures clicked below have the designed tooltips Backward, Forward, Refresh, Save, Print,
  // Copy and Cut. With these engine calls failing, each click must leave the engine's recorded
  // calls and the address box unchanged, show no message, and keep the application running.
  EngineOf(*main).failing = {"GoBack", "GoForward", "Refresh", "ExecWB"};
  WaitShown(*main);
  const auto before = EngineOf(*main).calls;
  // A failure let through would reach the error report, which ends the application.
  for (Picture* picture : {&main->Image5, &main->Image4, &main->Image3, &main->Image9,
                           &main->Image11, &main->Image12, &main->Image13})
    Click(*picture);
  EXPECT_EQ(EngineOf(*main).calls, before);
  EXPECT_EQ(main->Combo1.get_text(), kDefaultSiteAddress);
  EXPECT_TRUE(messages.shown().empty());
  EXPECT_FALSE(app->Ended());
}

// The handlers themselves: only a direct call shows what they let through.
TEST_F(CommandsTest, UnguardedCommandsLetTheFailureThrough) {
  Start();
  // Stop, Go and Image18 are called directly, and their failures must reach the caller unchanged.
  EngineOf(*main).failing = {"Navigate", "Stop"};
  EXPECT_THROW(main->Image1_Click(), Failure);
  EXPECT_THROW(main->Label2_Click(), Failure);
  EXPECT_THROW(main->Image18_Click(), Failure);
}

TEST_F(CommandsTest, HomeWithAndWithoutAStartupPage) {
  Start();
  WaitShown(*main);
  // With no start-up page, Home goes to about:blank and leaves the typed text in the box. Once the
  // settings box holds a page, Home uses that text even unsaved and copies it into the address
  // box.
  main->Combo1.set_text("typed but not sent");
  Click(main->Image2);
  EXPECT_EQ(EngineOf(*main).Navigations().back(), "about:blank");
  EXPECT_EQ(main->Combo1.get_text(), "typed but not sent");

  app->settings().present();
  app->settings().txtStartupPage.set_text("http://home.example/");  // not saved
  Click(main->Image2);
  EXPECT_EQ(main->Combo1.get_text(), "http://home.example/");
  EXPECT_EQ(EngineOf(*main).Navigations().back(), "http://home.example/");
}

TEST_F(CommandsTest, SettingsPictureShowsTheOneSharedWindow) {
  Start();
  form1& second = app->NewBrowserWindow();
  // settings() returns the same window before and after the clicks. It starts hidden, and clicking
  // the picture in both browser windows shows that one window with no window set as its parent.
  frmSettings* loaded = &app->settings();
  EXPECT_FALSE(loaded->get_visible());
  second.show();
  WaitShown(*main);
  WaitShown(second);
  Click(main->Image14);
  Click(second.Image14);
  EXPECT_EQ(&app->settings(), loaded);
  EXPECT_TRUE(loaded->get_visible());
  EXPECT_EQ(loaded->get_transient_for(), nullptr);
}

}  // namespace
}  // namespace nimbrel::test
