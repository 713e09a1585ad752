// How a browser window follows its own engine's page loads.
#include "browser/layout.h"
#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

// Fixture for tests in which one engine's signals must change only the window that owns it.
class FeedbackTest : public BrowserTest {
 protected:
  // Restores the main window to a fixed client height, so the page area's height has a known value
  // to compare against. The client size is reported at 15 units per pixel, so 768 pixels read as
  // 11520.
  void StartSized() {
    Start();
    Unmaximize(*main);
    main->resize(1024, 768);
    ASSERT_TRUE(WaitUntil([&] { return main->ClientHeight() == 768 * 15; }));
  }
};

TEST_F(FeedbackTest, StatusTextIsShownUnchanged) {
  Start();
  // The ellipsis, the & < > characters and the empty string must each reach the status label byte
  // for byte, with nothing escaped or dropped.
  for (const std::string text : {"Loading http://x/…", "http://link/?a=1&b=<2>", ""}) {
    EngineOf(*main).StatusTextChange.emit(text);
    EXPECT_EQ(main->lblStatus.get_text(), text);
  }
}

TEST_F(FeedbackTest, ProgressTakesWhatTheBarAccepts) {
  Start();
  FakeEngine& engine = EngineOf(*main);
  struct Step {
    std::int32_t progress, max;
    float expect_value, expect_max;
  };
  // Each step builds on the bar the step before left. After 30/100, the pair -1/100 keeps the
  // value 30. The pair 250/200 takes the maximum 200 but keeps the value 30, since 250 is above
  // it. The pair 5/0 keeps the maximum 5000 and takes the value 5, which fits under it.
  const Step steps[] = {
      {30, 100, 30, 100},       {-1, 100, 30, 100},  // a negative value is refused
      {250, 200, 30, 200},  // above the maximum: refused, the maximum still taken
      {4000, 5000, 4000, 5000}, {5, 0, 5, 5000},  // a maximum of zero is refused, the value taken
  };
  for (const auto& s : steps) {
    engine.ProgressChange.emit(s.progress, s.max);
    EXPECT_EQ(main->ProgressBar1.Value(), s.expect_value) << s.progress << "/" << s.max;
    EXPECT_EQ(main->ProgressBar1.Max(), s.expect_max) << s.progress << "/" << s.max;
  }
}

TEST_F(FeedbackTest, DownloadBeginShowsTheBarWithMaximumOne) {
  StartSized();
  FakeEngine& engine = EngineOf(*main);
  // The bar starts out visible, so a completed navigation first hides it; only then can the next
  // check show that progress alone leaves it hidden.
  engine.NavigateComplete2.emit();
  engine.ProgressChange.emit(4000, 5000);
  EXPECT_FALSE(main->ProgressBar1.Visible()) << "progress alone never shows the bar";
  engine.DownloadBegin.emit();
  EXPECT_TRUE(main->ProgressBar1.Visible());
  EXPECT_EQ(main->ProgressBar1.Max(), 1);
  // Showing the bar does not take room from the page area: its height stays the client height
  // minus kBrowserAreaTop.
  EXPECT_EQ(main->WebBrowser1.Height(), 768 * 15 - kBrowserAreaTop);
  // The first real progress report replaces the placeholder maximum of 1.
  engine.ProgressChange.emit(10, 300);
  EXPECT_EQ(main->ProgressBar1.Max(), 300);
  EXPECT_EQ(main->ProgressBar1.Value(), 10);
}

TEST_F(FeedbackTest, NavigateCompleteFollowsTheEngine) {
  StartSized();
  FakeEngine& engine = EngineOf(*main);
  // The typed text and the Search default must both give way when the engine reports a finished
  // navigation.
  main->Combo1.set_text("typed, never sent");
  main->cmbsearch.get_entry()->grab_focus();
  PressKey(*main, GDK_KEY_a);
  EXPECT_EQ(main->Default(), DefaultCommand::Search);
  engine.DownloadBegin.emit();
  // Show only sets what the engine reports; the window reads the address and the title when
  // NavigateComplete2 is emitted.
  engine.Show("http://127.0.0.1/done.html", "Done Page");
  engine.NavigateComplete2.emit();
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/done.html");
  EXPECT_EQ(main->get_title(), "Nimbrel - Done Page");
  EXPECT_FALSE(main->ProgressBar1.Visible());
  EXPECT_EQ(main->WebBrowser1.Height(), 768 * 15 - kBrowserAreaTop);
  EXPECT_EQ(main->Default(), DefaultCommand::Go);
}

TEST_F(FeedbackTest, OnlyTheWindowWhoseEngineSpeaksChanges) {
  Start();
  form1& second = app->NewBrowserWindow();
  second.show();
  // Lets the second window finish showing before its engine's signals are emitted.
  RunPending();
  const std::string main_address = main->Combo1.get_text();
  EngineOf(second).DownloadBegin.emit();
  EngineOf(second).Load("http://second/", "Second");
  EngineOf(second).StatusTextChange.emit("second only");
  EXPECT_EQ(second.get_title(), "Nimbrel - Second");
  EXPECT_EQ(main->get_title(), "Nimbrel");
  EXPECT_EQ(main->Combo1.get_text(), main_address);
  EXPECT_EQ(main->lblStatus.get_text(), "");
  // The main window never got NavigateComplete2, so its bar still has the visibility it was
  // created with.
  EXPECT_TRUE(main->ProgressBar1.Visible()) << "the main window's bar is as it was made";
}

}  // namespace
}  // namespace nimbrel::test
