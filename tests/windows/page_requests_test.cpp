// What a page asks of its window: closing it, permissions, links the user opens in a new window,
// and the question before leaving.
#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;

class PageRequestsTest : public BrowserTest {
 protected:
  // A window made for a page's pop-up request of `opener`.
  form1& PopupOf(form1& opener) {
    EngineObject ppDisp;
    bool Cancel = false;
    EngineOf(opener).NewWindow2.emit(ppDisp, Cancel);
    RunPending();
    return *app->BrowserWindows().back();
  }
  bool Ask(form1& window, const std::string& site, Permission what) {
    bool Allow = false;
    EngineOf(window).PermissionRequest.emit(site, what, Allow);
    return Allow;
  }
};

TEST_F(PageRequestsTest, PageClosesOnlyAWindowMadeForAPagesRequest) {
  Start();
  main->Image7_Click();  // New Window
  form1& user_opened = *app->BrowserWindows()[1];
  form1& popup = PopupOf(*main);
  ASSERT_EQ(app->BrowserWindows().size(), 3u);
  app->settings();  // loaded, so the close steps show
  for (form1* window : {main, &user_opened}) {
    EngineOf(*window).WindowClosing.emit(true);
    RunPending();
  }
  EXPECT_EQ(app->BrowserWindows().size(), 3u);
  EXPECT_TRUE(app->SettingsLoaded());

  EngineOf(popup).WindowClosing.emit(true);
  RunPending();
  EXPECT_THAT(app->BrowserWindows(), ElementsAre(main, &user_opened));
  EXPECT_FALSE(app->SettingsLoaded()) << "the pop-up's close steps ran";
}

TEST_F(PageRequestsTest, CloseBoxAsksThePageAndAPageThatStaysKeepsItsWindow) {
  Start();
  app->settings();
  EngineOf(*main).page_stays = true;
  Close(*main);
  EXPECT_EQ(EngineOf(*main).calls.back(), "TryClose");
  EXPECT_THAT(app->BrowserWindows(), ElementsAre(main));
  EXPECT_TRUE(main->get_visible());
  EXPECT_TRUE(app->SettingsLoaded()) << "none of the close steps ran";
  EXPECT_FALSE(ended);

  // The page agrees later (the user chose to leave): the window closes then.
  EngineOf(*main).WindowClosing.emit(false);
  RunPending();
  EXPECT_TRUE(ended);
}

TEST_F(PageRequestsTest, LeavingAPageAsksTheUser) {
  Start();
  for (const int answer : {IDYES, IDNO}) {
    messages.Answer(answer);
    bool Leave = answer != IDYES;
    EngineOf(*main).LeavePage.emit(Leave);
    EXPECT_EQ(Leave, answer == IDYES);
  }
  ASSERT_EQ(messages.shown().size(), 2u);
  const auto& box = messages.shown()[0];
  EXPECT_THAT(box.text, ::testing::HasSubstr("Leave this page?"));
  EXPECT_EQ(box.buttons, Buttons::YesNo);
  EXPECT_EQ(box.icon, Icon::Question);
  EXPECT_EQ(box.title, "Nimbrel");
}

TEST_F(PageRequestsTest, PermissionIsAskedOncePerSiteAndKindInASession) {
  Start();
  main->Image7_Click();
  form1& second = *app->BrowserWindows()[1];
  const std::string site = "http://127.0.0.1:8000";
  messages.Answer(IDYES);
  EXPECT_TRUE(Ask(*main, site, Permission::Notifications));
  messages.Answer(IDNO);
  EXPECT_FALSE(Ask(*main, site, Permission::Location));
  // Known answers hold in every window, without a question.
  EXPECT_TRUE(Ask(second, site, Permission::Notifications));
  EXPECT_FALSE(Ask(*main, site, Permission::Location));
  // Another site, or another kind, is asked.
  messages.Answer(IDNO);
  EXPECT_FALSE(Ask(second, "http://127.0.0.1:8001", Permission::Notifications));
  messages.Answer(IDYES);
  EXPECT_TRUE(Ask(*main, site, Permission::Camera));

  EXPECT_THAT(messages.texts(),
              ElementsAre("http://127.0.0.1:8000 wants to show notifications. Allow?",
                          "http://127.0.0.1:8000 wants to know your location. Allow?",
                          "http://127.0.0.1:8001 wants to show notifications. Allow?",
                          "http://127.0.0.1:8000 wants to use your camera. Allow?"));
  for (const auto& box : messages.shown()) {
    EXPECT_EQ(box.buttons, Buttons::YesNo);
    EXPECT_EQ(box.icon, Icon::Question);
    EXPECT_EQ(box.title, "Nimbrel");
  }
}

TEST_F(PageRequestsTest, EveryKindIsNamedInItsQuestion) {
  Start();
  const struct {
    Permission what;
    const char* words;
  } kinds[] = {
      {Permission::Microphone, "use your microphone"},
      {Permission::CameraAndMicrophone, "use your camera and microphone"},
      {Permission::ScreenSharing, "share your screen"},
      {Permission::ClipboardRead, "read your clipboard"},
      {Permission::PointerLock, "hide and lock your mouse pointer"},
      {Permission::StorageAccess, "use its cookies and stored data on this site"},
  };
  for (const auto& kind : kinds) {
    messages.Answer(IDNO);
    EXPECT_FALSE(Ask(*main, "https://a.example", kind.what));
    EXPECT_EQ(messages.texts().back(),
              std::string("https://a.example wants to ") + kind.words + ". Allow?");
  }
}

TEST_F(PageRequestsTest, LinkForANewWindowOpensOneWhateverTheSwitchSays) {
  StoreStartupPage("http://start/");
  Start();
  main->Image10_Click();  // pop-ups blocked
  EngineOf(*main).Load("http://here/", "Here");
  const auto calls = EngineOf(*main).calls;
  EngineOf(*main).NewWindowForLink.emit("http://there/");
  RunPending();
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  form1& opened = *app->BrowserWindows()[1];
  EXPECT_TRUE(opened.get_visible());
  EXPECT_THAT(EngineOf(opened).Navigations(), ElementsAre("http://start/", "http://there/"));
  EXPECT_EQ(EngineOf(opened).related(), nullptr) << "made as New Window makes one";
  EXPECT_FALSE(opened.WebBrowser1.RegisterAsBrowser());
  EXPECT_EQ(EngineOf(*main).calls, calls) << "the clicked window stays on its page";
}

}  // namespace
}  // namespace nimbrel::test
