// What a page asks of its window: closing it, permissions, links the user opens in a new window,
// and the question before leaving.
#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;

// Helpers drive a window's FakeEngine as a page would, answer the scripted boxes, and send key
// presses with events run after each.
class PageRequestsTest : public BrowserTest {
 protected:
  // A window made for a page's pop-up request of `opener`.
  form1& PopupOf(form1& opener) {
    EngineObject ppDisp;
    bool Cancel = false;
    // Emitting NewWindow2 with Cancel false acts as a page's pop-up request; the window made for
    // it is the last in BrowserWindows.
    EngineOf(opener).NewWindow2.emit(ppDisp, Cancel);
    RunPending();
    return *app->BrowserWindows().back();
  }
  // The page of `window` asks; a box that opens for it is answered `answer`. What the page got.
  std::string Asked(form1& window, const std::string& site, Permission what, int answer = IDNO) {
    FakeEngine& engine = EngineOf(window);
    // The answer count is taken first, so exactly one new answer means the page was answered; a
    // question answered from memory opens no box, and AnswerPending then finds none. Anything
    // other than one new answer gives "no answer".
    const size_t before = engine.answers.size();
    const auto question = engine.AskPermission(site, what);
    messages.AnswerPending(answer);
    return engine.answers.size() == before + 1 ? engine.answers.back() : "no answer";
  }
  // Types `text` and Enter into the window's address box, as a person does: Ctrl+L first.
  void TypeAddress(form1& window, const std::string& text) {
    // Ctrl+L moves focus to the address box, then each character is pressed as its key value and
    // Return sends the address.
    PressKey(window, GDK_KEY_l, GDK_CONTROL_MASK);
    for (const char c : text) PressKey(window, gdk_unicode_to_keyval(static_cast<guint32>(c)));
    PressKey(window, GDK_KEY_Return);
  }
  void PressKey(form1& window, guint keyval, guint modifiers = 0) {
    test::PressKey(GTK_WIDGET(window.gobj()), keyval, modifiers);
    // Pending events run after each key, so each handler finishes before the next key comes.
    RunPending();
  }
  // The text of a page's question before leaving; three tests compare box texts to it.
  static constexpr const char* kLeaveQuestion =
      "This page asks you to confirm that you want to leave it; what you entered may not be "
      "saved. Leave this page?";
};

TEST_F(PageRequestsTest, PageClosesOnlyAWindowMadeForAPagesRequest) {
  Start();
  WaitShown(*main);
  // The user's New Window gives the second window; PopupOf gives the third, made for the page.
  Click(main->Image7);  // New Window
  form1& user_opened = *app->BrowserWindows()[1];
  form1& popup = PopupOf(*main);
  ASSERT_EQ(app->BrowserWindows().size(), 3u);
  // Loading settings first makes SettingsLoaded show whether a window's close steps ran.
  app->settings();  // loaded, so the close steps show
  for (form1* window : {main, &user_opened}) {
    // WindowClosing from a window not made for a page's request is ignored: all three windows stay
    // and the settings stay loaded.
    EngineOf(*window).WindowClosing.emit(true);
    RunPending();
  }
  EXPECT_EQ(app->BrowserWindows().size(), 3u);
  EXPECT_TRUE(app->SettingsLoaded());

  // The pop-up's own request closes it and runs its close steps, which drop the loaded settings.
  EngineOf(popup).WindowClosing.emit(true);
  RunPending();
  EXPECT_THAT(app->BrowserWindows(), ElementsAre(main, &user_opened));
  EXPECT_FALSE(app->SettingsLoaded()) << "the pop-up's close steps ran";
}

TEST_F(PageRequestsTest, CloseBoxAsksThePageAndAPageThatStaysKeepsItsWindow) {
  Start();
  app->settings();
  // page_stays makes the page refuse at TryClose, the last engine call the close box makes.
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

TEST_F(PageRequestsTest, LeavingAPageAsksTheUserAndThePageWaitsForTheAnswer) {
  Start();
  FakeEngine& engine = EngineOf(*main);
  // Yes makes the page leave ("left") and No keep it ("stayed"); both rounds show a box, two in
  // all.
  for (const auto& [answer, got] : {std::pair{IDYES, "left"}, std::pair{IDNO, "stayed"}}) {
    engine.answers.clear();
    const auto question = engine.AskToLeave();
    ASSERT_EQ(messages.open().size(), 1u);
    // Open stays true until the box is answered, and no answer reaches the page before then.
    EXPECT_TRUE(question->Open()) << "the page waits for the user";
    EXPECT_TRUE(engine.answers.empty());
    messages.AnswerPending(answer);
    EXPECT_THAT(engine.answers, ElementsAre(got));
    EXPECT_TRUE(messages.open().empty());
  }
  ASSERT_EQ(messages.shown().size(), 2u);
  const auto& box = messages.shown()[0];
  EXPECT_EQ(box.text, kLeaveQuestion);
  EXPECT_EQ(box.buttons, Buttons::YesNo);
  EXPECT_EQ(box.icon, Icon::Question);
  EXPECT_EQ(box.title, "Nimbrel");
}

TEST_F(PageRequestsTest, PermissionIsAskedOncePerSiteAndKindInASession) {
  Start();
  WaitShown(*main);
  Click(main->Image7);
  form1& second = *app->BrowserWindows()[1];
  const std::string site = "http://127.0.0.1:8000";
  EXPECT_EQ(Asked(*main, site, Permission::Notifications, IDYES), "granted");
  EXPECT_EQ(Asked(*main, site, Permission::Location, IDNO), "denied");
  // Known answers hold in every window, without a question.
  EXPECT_EQ(Asked(second, site, Permission::Notifications), "granted");
  // Answers are kept per site and kind: this second Location request is answered "denied" from
  // memory although IDYES is passed, since no box opens.
  EXPECT_EQ(Asked(*main, site, Permission::Location, IDYES), "denied");
  // Another site, or another kind, is asked.
  EXPECT_EQ(Asked(second, "http://127.0.0.1:8001", Permission::Notifications, IDNO), "denied");
  EXPECT_EQ(Asked(*main, site, Permission::Camera, IDYES), "granted");

  // Four boxes in all: the two remembered answers asked nothing.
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
  // Each kind's words go into "<site> wants to <words>. Allow?".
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
    EXPECT_EQ(Asked(*main, "https://a.example", kind.what, IDNO), "denied");
    EXPECT_EQ(messages.texts().back(),
              std::string("https://a.example wants to ") + kind.words + ". Allow?");
  }
}

// The question is a box beside the windows: the page waits for it, the windows do not.
TEST_F(PageRequestsTest, APermissionQuestionWaitsWhileTheUserWorksInAnotherWindow) {
  Start();
  const std::string site = "http://127.0.0.1:8000";
  size_t open_after_the_window = 0;
  // Connected after the window's own handler: it runs once that has returned.
  EngineOf(*main).PermissionRequest.connect(
      [&](const std::string&, Permission, const std::shared_ptr<PageQuestion>&) {
        // Counted when this handler runs, which is after the window's handler has returned.
        open_after_the_window = messages.open().size();
      });
  const auto question = EngineOf(*main).AskPermission(site, Permission::Location);
  EXPECT_EQ(open_after_the_window, 1u) << "the window's handler returned with its box open";
  EXPECT_TRUE(question->Open());

  // While the question is open, Ctrl+N makes a new window and typing an address there navigates
  // it; the question stays open and unanswered meanwhile.
  PressKey(*main, GDK_KEY_n, GDK_CONTROL_MASK);  // New Window
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  form1& second = *app->BrowserWindows()[1];
  WaitShown(second);
  TypeAddress(second, "http://elsewhere/");
  EXPECT_EQ(EngineOf(second).Navigations().back(), "http://elsewhere/");
  EXPECT_TRUE(question->Open());
  EXPECT_TRUE(EngineOf(*main).answers.empty());

  // AnswerPending reports true when an open box was answered.
  ASSERT_TRUE(messages.AnswerPending(IDYES));
  EXPECT_THAT(EngineOf(*main).answers, ElementsAre("granted"));
  EXPECT_EQ(Asked(second, site, Permission::Location), "granted") << "remembered";
  // The second window's request was answered from memory, so only one box was ever shown.
  EXPECT_EQ(messages.shown().size(), 1u);
}

TEST_F(PageRequestsTest, ClosingAgainWhileThePageAsksClosesTheWindow) {
  const struct {
    const char* how;
    std::function<void(form1&)> act;
    const char* page_got;
  } ways[] = {
      {"the user answers Yes", [this](form1&) { messages.AnswerPending(IDYES); }, "left"},
      // Without letting events run after: the window lives until then, and its engine with it.
      {"the close box again", [](form1& w) { PressCloseBox(GTK_WIDGET(w.gobj())); }, "stayed"},
      {"Ctrl+W",
       [](form1& w) { test::PressKey(GTK_WIDGET(w.gobj()), GDK_KEY_w, GDK_CONTROL_MASK); },
       "stayed"},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    // Each way starts from a fresh app, with ended cleared and the scripted box replaced.
    ended = false;
    messages = ScriptedMessageBox();
    Start();
    app->settings();
    // page_asks makes the page put its leave question when the window tries to close.
    EngineOf(*main).page_asks = true;
    Close(*main);
    ASSERT_THAT(messages.texts(), ElementsAre(kLeaveQuestion));
    EXPECT_EQ(messages.open().size(), 1u);
    EXPECT_THAT(app->BrowserWindows(), ElementsAre(main)) << "the page is asked first";
    EXPECT_TRUE(app->SettingsLoaded());

    FakeEngine& engine = EngineOf(*main);
    // Yes makes the page leave with "left"; closing again answers it "stayed" and the window
    // closes anyway. In every way the window list empties at once and the close steps run; the app
    // ends once events run.
    way.act(*main);
    EXPECT_THAT(engine.answers, ElementsAre(way.page_got));
    EXPECT_TRUE(app->BrowserWindows().empty());
    EXPECT_FALSE(app->SettingsLoaded()) << "the close steps ran";
    EXPECT_TRUE(messages.open().empty()) << "no box is left behind";
    RunPending();
    EXPECT_TRUE(ended);
  }
}

TEST_F(PageRequestsTest, TheUsersCommandsWhileThePageAsksBeforeLeavingAnswerItAndGoOn) {
  const struct {
    const char* command;
    std::function<void(form1&)> act;
    const char* call;
  } commands[] = {
      {"Back", [this](form1& w) { Click(w.Image5); }, "GoBack"},
      {"Forward", [this](form1& w) { Click(w.Image4); }, "GoForward"},
      {"Refresh", [this](form1& w) { Click(w.Image3); }, "Refresh"},
      {"Stop", [this](form1& w) { Click(w.Image1); }, "Stop"},
      {"Alt+Left", [this](form1& w) { PressKey(w, GDK_KEY_Left, GDK_MOD1_MASK); }, "GoBack"},
      {"an address and Enter", [this](form1& w) { TypeAddress(w, "http://next/"); },
       "Navigate:http://next/"},
  };
  Start();
  WaitShown(*main);
  FakeEngine& engine = EngineOf(*main);
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    engine.answers.clear();
    engine.calls.clear();
    // The withdrawn count grows across rounds, so it is read before each question.
    const int withdrawn = messages.withdrawn();
    engine.AskToLeave();
    ASSERT_EQ(messages.open().size(), 1u);
    c.act(*main);
    // Each command makes one engine call, answers the open question "stayed", withdraws its box
    // and keeps the window.
    EXPECT_THAT(engine.calls, ElementsAre(c.call));
    EXPECT_THAT(engine.answers, ElementsAre("stayed"));
    EXPECT_TRUE(messages.open().empty());
    EXPECT_EQ(messages.withdrawn(), withdrawn + 1);
    EXPECT_THAT(app->BrowserWindows(), ElementsAre(main));
  }
}

TEST_F(PageRequestsTest, APageLeftOrAWindowClosedDeniesItsOpenPermissionQuestion) {
  Start();
  WaitShown(*main);
  const std::string site = "http://127.0.0.1:8000";
  // The page is left: its question goes, denied, and the user was not asked for good.
  EngineOf(*main).AskPermission(site, Permission::Camera);
  ASSERT_EQ(messages.open().size(), 1u);
  EngineOf(*main).Load("http://next/", "Next");
  // Leaving the page denies the open question, withdraws its box and stores nothing in
  // permission_answers, so the same request is asked again later.
  EXPECT_THAT(EngineOf(*main).answers, ElementsAre("denied"));
  EXPECT_TRUE(messages.open().empty());
  EXPECT_EQ(messages.withdrawn(), 1);
  EXPECT_TRUE(app->permission_answers().empty());

  // The window closes: the same.
  Click(main->Image7);
  form1& second = *app->BrowserWindows()[1];
  const auto question = EngineOf(second).AskPermission(site, Permission::Camera);
  ASSERT_EQ(messages.open().size(), 1u);
  FakeEngine& engine = EngineOf(second);
  // After the close box the window is gone from BrowserWindows and its page already denied; the
  // box goes only once pending events run.
  PressCloseBox(GTK_WIDGET(second.gobj()));
  EXPECT_THAT(app->BrowserWindows(), ElementsAre(main));
  EXPECT_THAT(engine.answers, ElementsAre("denied"));  // the window is only hidden yet
  RunPending();
  EXPECT_TRUE(messages.open().empty());
  EXPECT_EQ(messages.withdrawn(), 2);
  // AnswerPending returns false when no box is open.
  EXPECT_FALSE(messages.AnswerPending(IDYES)) << "no answer can come after the window has gone";
  EXPECT_TRUE(app->permission_answers().empty());
  // The earlier denials were not remembered, so this request opens a box again and IDYES grants
  // it.
  EXPECT_EQ(Asked(*main, site, Permission::Camera, IDYES), "granted") << "asked again";
}

TEST_F(PageRequestsTest, LinkForANewWindowOpensOneWhateverTheSwitchSays) {
  StoreStartupPage("http://start/");
  Start();
  WaitShown(*main);
  // With pop-ups blocked by Image10, a link meant for a new window must still open one.
  Click(main->Image10);  // pop-ups blocked
  EngineOf(*main).Load("http://here/", "Here");
  // The main engine's calls are copied after its page has loaded, so any later call it gets would
  // show in the last check.
  const auto calls = EngineOf(*main).calls;
  EngineOf(*main).NewWindowForLink.emit("http://there/");
  RunPending();
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  form1& opened = *app->BrowserWindows()[1];
  EXPECT_TRUE(opened.get_visible());
  // The new window first loads the stored start-up page, then the link.
  EXPECT_THAT(EngineOf(opened).Navigations(), ElementsAre("http://start/", "http://there/"));
  EXPECT_EQ(EngineOf(opened).related(), nullptr) << "made as New Window makes one";
  // It is not registered as a browser either.
  EXPECT_FALSE(opened.WebBrowser1.RegisterAsBrowser());
  EXPECT_EQ(EngineOf(*main).calls, calls) << "the clicked window stays on its page";
}

}  // namespace
}  // namespace nimbrel::test
