// The address box and the toolbar's commands, each on its own window's engine.
#include "platform/failure.h"
#include "settings/frmSettings.h"
#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;

class CommandsTest : public BrowserTest {};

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

TEST_F(CommandsTest, EachControlAsksItsOwnEngine) {
  Start();
  form1& second = app->NewBrowserWindow();
  main->Combo1.set_text("typed");
  struct Case {
    std::function<void()> click;
    std::string call;
  };
  const std::vector<Case> cases = {
      {[&] { main->Label2_Click(); }, "Navigate:typed"},
      {[&] { main->Image15_Click(); }, "Navigate:typed"},
      {[&] { main->cmdgo.clicked(); }, "Navigate:typed"},
      {[&] { main->Image5_Click(); }, "GoBack"},
      {[&] { main->Image4_Click(); }, "GoForward"},
      {[&] { main->Image3_Click(); }, "Refresh"},
      {[&] { main->Image1_Click(); }, "Stop"},
      {[&] { main->Image9_Click(); }, "ExecWB:4,2"},
      {[&] { main->Image11_Click(); }, "ExecWB:6,1"},
      {[&] { main->Image12_Click(); }, "ExecWB:12,2"},
      {[&] { main->Image13_Click(); }, "ExecWB:11,2"},
      {[&] { main->Image18_Click(); }, "Navigate:" + kPromotionalPage1},
      {[&] { main->Image19_Click(); }, "Navigate:" + kPromotionalPage2},
  };
  for (const auto& c : cases) {
    c.click();
    EXPECT_EQ(EngineOf(*main).calls.back(), c.call);
  }
  EXPECT_EQ(EngineOf(second).calls.size(), 1u) << "only its start-up navigation";
  EXPECT_TRUE(messages.shown().empty());
}

TEST_F(CommandsTest, IgnoredFailuresLeaveTheWindowAsItWas) {
  Start();
  EngineOf(*main).failing = {"GoBack", "GoForward", "Refresh", "ExecWB"};
  const auto before = EngineOf(*main).calls;
  for (auto click :
       {&form1::Image5_Click, &form1::Image4_Click, &form1::Image3_Click, &form1::Image9_Click,
        &form1::Image11_Click, &form1::Image12_Click, &form1::Image13_Click})
    EXPECT_NO_THROW((main->*click)());
  EXPECT_EQ(EngineOf(*main).calls, before);
  EXPECT_EQ(main->Combo1.get_text(), kDefaultSiteAddress);
  EXPECT_TRUE(messages.shown().empty());
  EXPECT_FALSE(app->Ended());
}

TEST_F(CommandsTest, UnguardedCommandsLetTheFailureThrough) {
  Start();
  EngineOf(*main).failing = {"Navigate", "Stop"};
  EXPECT_THROW(main->Image1_Click(), Failure);
  EXPECT_THROW(main->Label2_Click(), Failure);
  EXPECT_THROW(main->Image18_Click(), Failure);
}

TEST_F(CommandsTest, HomeWithAndWithoutAStartupPage) {
  Start();
  main->Combo1.set_text("typed but not sent");
  main->Image2_Click();
  EXPECT_EQ(EngineOf(*main).Navigations().back(), "about:blank");
  EXPECT_EQ(main->Combo1.get_text(), "typed but not sent");

  app->settings().present();
  app->settings().txtStartupPage.set_text("http://home.example/");  // not saved
  main->Image2_Click();
  EXPECT_EQ(main->Combo1.get_text(), "http://home.example/");
  EXPECT_EQ(EngineOf(*main).Navigations().back(), "http://home.example/");
}

TEST_F(CommandsTest, SettingsPictureShowsTheOneSharedWindow) {
  Start();
  form1& second = app->NewBrowserWindow();
  frmSettings* loaded = &app->settings();
  EXPECT_FALSE(loaded->get_visible());
  main->Image14_Click();
  second.Image14_Click();
  EXPECT_EQ(&app->settings(), loaded);
  EXPECT_TRUE(loaded->get_visible());
  EXPECT_EQ(loaded->get_transient_for(), nullptr);
}

TEST_F(CommandsTest, ClearHistoryPictureChangesNothing) {
  home.Write("app/history.txt", "http://a/\r\n");
  Start();
  const auto calls = EngineOf(*main).calls;
  // The picture has no command: a click on it reaches no handler.
  main->Image8.signal_click().emit();
  EXPECT_EQ(EngineOf(*main).calls, calls);
  EXPECT_EQ(home.Read("app/history.txt"), "http://a/\r\n");
}

}  // namespace
}  // namespace nimbrel::test
