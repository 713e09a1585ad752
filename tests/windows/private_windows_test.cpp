// Private windows: how they are opened, their caption, their pop-ups and links, and that the
// last session never holds their pages.
#include "browser/caption.h"
#include "support/browser_fixture.h"
#include "support/input.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;

class PrivateWindowsTest : public BrowserTest {
 protected:
  void Key(form1& window, guint keyval, guint modifiers) {
    test::PressKey(GTK_WIDGET(window.gobj()), keyval, modifiers);
    RunPending();
  }
  form1& Last() { return *app->BrowserWindows().back(); }
};

TEST_F(PrivateWindowsTest, CtrlShiftNOpensAPrivateWindowWhoseCaptionSaysSo) {
  Start();
  WaitShown(*main);
  // From the address box, the search box and with the focus nowhere in particular.
  for (Gtk::Widget* focus : {static_cast<Gtk::Widget*>(&main->Combo1),
                             static_cast<Gtk::Widget*>(main->cmbsearch.get_entry()),
                             static_cast<Gtk::Widget*>(nullptr)}) {
    if (focus) focus->grab_focus();
    if (!focus) main->unset_focus();
    const std::size_t before = app->BrowserWindows().size();
    // The keyboard sends the capital letter while Shift is held.
    Key(*main, GDK_KEY_N, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    ASSERT_EQ(app->BrowserWindows().size(), before + 1);
    form1& made = Last();
    EXPECT_TRUE(made.WebBrowser1.Private());
    EXPECT_TRUE(made.get_visible());
    EXPECT_EQ(made.get_title(), "Nimbrel (Private)");
    // It starts on the start-up page as any window does.
    EXPECT_THAT(EngineOf(made).Navigations(), ElementsAre("about:blank"));
    EngineOf(made).Load("http://127.0.0.1:9/secret", "Secret page");
    EXPECT_EQ(made.get_title(), "Nimbrel - Secret page (Private)");
  }
  // Ctrl+N still opens a window that is not private, whose caption has no mark.
  Key(*main, GDK_KEY_n, GDK_CONTROL_MASK);
  EXPECT_FALSE(Last().WebBrowser1.Private());
  EngineOf(Last()).Load("http://127.0.0.1:9/open", "Open page");
  EXPECT_EQ(Last().get_title(), "Nimbrel - Open page");
  EXPECT_FALSE(main->WebBrowser1.Private());
}

TEST_F(PrivateWindowsTest, APrivatePagesPopUpsAndLinksOpenInPrivateWindows) {
  Start();
  Key(*main, GDK_KEY_N, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  form1& secret = Last();
  ASSERT_TRUE(secret.WebBrowser1.Private());
  struct Case {
    std::string how;
    form1* from;
    bool private_window;
  };
  const Case cases[] = {{"pop-up", &secret, true},
                        {"link", &secret, true},
                        {"pop-up", main, false},
                        {"link", main, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how + (c.private_window ? " of a private page" : " of a page"));
    const std::size_t before = app->BrowserWindows().size();
    if (c.how == "pop-up") {
      EngineObject ppDisp{};
      bool Cancel = false;
      EngineOf(*c.from).NewWindow2.emit(ppDisp, Cancel);
      ASSERT_FALSE(Cancel);
      ASSERT_NE(ppDisp.engine, nullptr);
      EXPECT_EQ(ppDisp.engine->Private(), c.private_window);
    } else {
      EngineOf(*c.from).NewWindowForLink.emit("http://127.0.0.1:9/linked");
    }
    RunPending();
    ASSERT_EQ(app->BrowserWindows().size(), before + 1);
    EXPECT_EQ(Last().WebBrowser1.Private(), c.private_window);
    EngineOf(Last()).Load("http://127.0.0.1:9/linked", "Linked");
    EXPECT_EQ(Last().get_title(),
              "Nimbrel - Linked" + std::string(c.private_window ? " (Private)" : ""));
  }
}

TEST_F(PrivateWindowsTest, PrivateLaunchesOpenPrivateWindows) {
  // A first launch with --private: the main window is private, and so are further addresses.
  Start({"http://127.0.0.1:9/a", "http://127.0.0.1:9/b"}, /*private_windows=*/true);
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  for (form1* window : app->BrowserWindows()) EXPECT_TRUE(window->WebBrowser1.Private());
  EXPECT_THAT(EngineOf(*main).Navigations(), ElementsAre("http://127.0.0.1:9/a"));
  // Handed over later: with addresses, and with none (one private window on the start-up page).
  app->Open({"http://127.0.0.1:9/c"}, /*private_windows=*/true);
  app->Open({}, /*private_windows=*/true);
  app->Open({"http://127.0.0.1:9/d"});
  RunPending();
  const auto windows = app->BrowserWindows();
  ASSERT_EQ(windows.size(), 5u);
  EXPECT_TRUE(windows[2]->WebBrowser1.Private());
  EXPECT_THAT(EngineOf(*windows[2]).Navigations(), ElementsAre("http://127.0.0.1:9/c"));
  EXPECT_TRUE(windows[3]->WebBrowser1.Private());
  EXPECT_THAT(EngineOf(*windows[3]).Navigations(), ElementsAre("about:blank"));
  EXPECT_FALSE(windows[4]->WebBrowser1.Private());
}

TEST_F(PrivateWindowsTest, TheLastSessionNeverHoldsAPrivatePage) {
  session_file = home / "data/session";
  Start();
  EngineOf(*main).Load("http://127.0.0.1:9/open", "Open");
  Key(*main, GDK_KEY_N, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  EngineOf(Last()).Load("http://127.0.0.1:9/secret", "Secret");
  ASSERT_TRUE(WaitUntil(
      [&] {
        return home.Exists("data/session") &&
               home.Read("data/session").find("/open") != std::string::npos;
      },
      std::chrono::seconds(5)));
  // Another change after the private page, so the file is written once more after it.
  EngineOf(*main).Load("http://127.0.0.1:9/open-again", "Open again");
  ASSERT_TRUE(WaitUntil(
      [&] { return home.Read("data/session").find("/open-again") != std::string::npos; },
      std::chrono::seconds(5)));
  EXPECT_EQ(home.Read("data/session").find("secret"), std::string::npos)
      << home.Read("data/session");
}

}  // namespace
}  // namespace nimbrel::test
