// Browser windows are refused while the machine is close to its limit on processes (WebKit
// would end the whole application, every window lost, when it cannot start a web process), and
// beyond a hundred open at once.
#include <functional>

#include "support/browser_fixture.h"
#include "support/input.h"

namespace nimbrel::test {
namespace {

class WindowLimitsTest : public BrowserTest {
 protected:
  WindowLimitsTest() {
    task_limits = [this] { return std::vector<TaskLimit>{{kLimit, used}}; };
  }
  void NearlyFull() { used = kLimit - kTasksKeptFree + 1; }
  void JustEnoughRoom() { used = kLimit - kTasksKeptFree; }

  void ExpectToldOfTooManyWindows(std::size_t times) {
    ASSERT_EQ(messages.shown().size(), times);
    for (const auto& box : messages.shown()) {
      EXPECT_EQ(box.text, "Too many windows are open: close some before opening more.");
      EXPECT_EQ(box.buttons, Buttons::OK);
      EXPECT_EQ(box.icon, Icon::Error);
      EXPECT_EQ(box.title, "Nimbrel");
    }
  }
  // The application goes on with its main window alone, and no engine was made for a refused
  // window: `engines_made` in all.
  void ExpectStillJustTheMainWindow(std::size_t engines_made = 1) {
    EXPECT_EQ(app->BrowserWindows(), std::vector<form1*>{main});
    EXPECT_EQ(engines.made.size(), engines_made);
    EXPECT_TRUE(main->get_visible());
    EXPECT_FALSE(app->Ended());
    EXPECT_FALSE(ended);
  }
  // A page of `window` asks for a pop-up. WebKit's request reaches the window as its engine's
  // notification; no input event of ours can make it.
  EngineObject RequestPopup(form1& window) {
    EngineObject ppDisp;
    bool Cancel = false;
    EngineOf(window).NewWindow2.emit(ppDisp, Cancel);
    return ppDisp;
  }

  static constexpr std::uint64_t kLimit = 10000;
  std::uint64_t used = 1000;
};

TEST_F(WindowLimitsTest, NewWindowNearTheLimitIsRefusedAndTheApplicationGoesOn) {
  const struct {
    const char* what;
    std::function<void()> press;
  } ways[] = {
      {"the New Window picture", [this] { Click(main->Image7); }},
      {"Ctrl+N",
       [this] {
         test::PressKey(GTK_WIDGET(main->gobj()), GDK_KEY_n, GDK_CONTROL_MASK);
         RunPending();
       }},
  };
  Start();
  WaitShown(*main);
  NearlyFull();
  std::size_t told = 0;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    way.press();
    ExpectToldOfTooManyWindows(++told);
    ExpectStillJustTheMainWindow();
  }
  // With the margin free, New Window opens again.
  JustEnoughRoom();
  Click(main->Image7);
  EXPECT_EQ(app->BrowserWindows().size(), 2u);
  ExpectToldOfTooManyWindows(told);
}

TEST_F(WindowLimitsTest, HandedAddressesOpenWhileThereIsRoomAndTheRestAreNotTried) {
  Start();
  // Each window takes a hundred tasks: room for three more. The application reads the limits
  // through the fixture's member, so they may change after the start.
  int reads = 0;
  task_limits = [&] {
    ++reads;
    const std::uint64_t windows = app->BrowserWindows().size();
    return std::vector<TaskLimit>{{kLimit, kLimit - kTasksKeptFree - 250 + (windows - 1) * 100}};
  };
  messages.Answer(IDYES);
  std::vector<std::string> handed;
  for (int i = 0; i < 25; ++i) handed.push_back("http://127.0.0.1:9/" + std::to_string(i));
  app->Open(handed);
  RunPending();
  ASSERT_EQ(app->BrowserWindows().size(), 4u);
  for (std::size_t i = 1; i < 4; ++i)
    EXPECT_EQ(EngineOf(*app->BrowserWindows()[i]).Navigations(),
              std::vector<std::string>{handed[i - 1]});
  ASSERT_EQ(messages.shown().size(), 2u);
  EXPECT_EQ(messages.shown()[0].text, "Open 25 windows?");
  EXPECT_EQ(messages.shown()[1].text, kTooManyWindowsText);
  EXPECT_EQ(engines.made.size(), 4u);
  EXPECT_EQ(reads, 4) << "the addresses after the refused one are not tried";
}

// However much room the machine has, the display server takes only so many clients.
TEST_F(WindowLimitsTest, AtMostAHundredWindowsOpenAtOnce) {
  Start();
  messages.Answer(IDYES);
  std::vector<std::string> handed;
  for (int i = 0; i < 120; ++i) handed.push_back("http://127.0.0.1:9/" + std::to_string(i));
  app->Open(handed);
  RunPending();
  EXPECT_EQ(app->BrowserWindows().size(), kMostBrowserWindows);
  ASSERT_EQ(messages.shown().size(), 2u);
  EXPECT_EQ(messages.shown()[0].text, "Open 120 windows?");
  EXPECT_EQ(messages.shown()[1].text, kTooManyWindowsText);
  EXPECT_FALSE(app->Ended());
}

TEST_F(WindowLimitsTest, PopupsNearTheLimitAreRefusedAndThePageIsToldOnceUntilAWindowCloses) {
  Start();
  form1& second = *app->OpenBrowserWindow();
  WaitShown(second);
  NearlyFull();
  // Refused at once; the box comes up from the main loop, once for the page's three requests.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RequestPopup(*main).engine, nullptr);
  EXPECT_EQ(app->BrowserWindows().size(), 2u);
  EXPECT_EQ(engines.made.size(), 2u);
  RunPending();
  ExpectToldOfTooManyWindows(1);
  RequestPopup(second);
  RunPending();
  ExpectToldOfTooManyWindows(1);
  // A window closes: the next refusal is told again.
  test::PressKey(GTK_WIDGET(second.gobj()), GDK_KEY_w, GDK_CONTROL_MASK);
  RunPending();
  EXPECT_EQ(RequestPopup(*main).engine, nullptr);
  RunPending();
  ExpectToldOfTooManyWindows(2);
  ExpectStillJustTheMainWindow(2);
}

}  // namespace
}  // namespace nimbrel::test
