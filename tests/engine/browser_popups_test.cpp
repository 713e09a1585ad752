// Whole browser windows on the real engine: a page's pop-up opens a browser window while the
// window allows it, and none while it blocks.
#include <glibmm/main.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <functional>

#include "engine/app_fixture.h"
#include "support/input.h"

namespace nimbrel::test {
namespace {

using namespace std::chrono_literals;

class BrowserPopupsTest : public BrowserOnEngineTest {
 protected:
  BrowserPopupsTest() {
    server.Route("/opener.html", "text/html",
                 "<html><head><title>Opener</title></head><body onload=\"window.open("
                 "'/popup.html', 'pop', 'width=400,height=300')\">opener</body></html>");
    server.Route("/popup.html", "text/html",
                 "<html><head><title>Popup</title></head><body>popup</body></html>");
  }
};

TEST_F(BrowserPopupsTest, AllowedPopupOpensABrowserWindowOnItsPage) {
  ASSERT_TRUE(Shows(*main, "Start"));
  Open(*main, "/opener.html");
  ASSERT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == 2; }, 30s));
  form1& popup = *app->BrowserWindows()[1];
  EXPECT_TRUE(Shows(popup, "Popup"));
  EXPECT_EQ(popup.Combo1.get_text(), server.Url("/popup.html"));
  EXPECT_TRUE(popup.get_visible());
  EXPECT_TRUE(Shows(*main, "Opener"));
  EXPECT_EQ(server.RequestCount("/popup.html"), 1);
}

TEST_F(BrowserPopupsTest, BlockedPopupOpensNothingAndSaysSo) {
  ASSERT_TRUE(Shows(*main, "Start"));
  Click(GTK_WIDGET(main->Image10.gobj()));
  ASSERT_EQ(main->AllowPopups, kFalse);
  Open(*main, "/opener.html");
  ASSERT_TRUE(WaitUntil([&] { return main->lblStatus.get_text() == "Pop-up blocked"; }, 30s));
  EXPECT_EQ(app->BrowserWindows().size(), 1u);
  EXPECT_EQ(server.RequestCount("/popup.html"), 0);
}

TEST_F(BrowserPopupsTest, APageOpensAtMostTwentyWindowsByItself) {
  server.Route("/many.html", "text/html",
               "<html><head><title>Many</title></head><body onload=\"for (let i = 0; i < 25; "
               "++i) window.open('/popup.html?' + i); document.title = 'Opened';\">many</body>"
               "</html>");
  ASSERT_TRUE(Shows(*main, "Start"));
  StatusLog statuses(*main);
  Open(*main, "/many.html");
  ASSERT_TRUE(Shows(*main, "Opened"));
  RunPending();
  EXPECT_EQ(app->BrowserWindows().size(), 21u);
  EXPECT_EQ(std::count(statuses.texts.begin(), statuses.texts.end(), "Pop-up blocked"), 5);
  // The window's next page is of the same chain: the minute's allowance is spent.
  Open(*main, "/opener.html");
  ASSERT_TRUE(Shows(*main, "Opener"));
  EXPECT_TRUE(WaitUntil(
      [&] {
        return std::count(statuses.texts.begin(), statuses.texts.end(), "Pop-up blocked") == 6;
      },
      30s));
  EXPECT_EQ(app->BrowserWindows().size(), 21u);
}

// What a page does to get around the allowance: reload itself, or have its pop-ups open more.
// Each page asks for its window in its onload, before it names itself "Asked".
TEST_F(BrowserPopupsTest, ReloadsAndPopupChainsShareTheAllowance) {
  const auto all_asked = [this] {
    for (form1* window : app->BrowserWindows())
      if (window->get_title() != "Nimbrel - Asked") return false;
    return true;
  };
  const struct {
    const char* name;
    const char* page;
    // Enough requests have been made.
    std::function<bool()> asked_enough;
  } cases[] = {
      {"a page that reloads itself",
       "<body onload=\"window.open('/popup.html?' + Math.random()); document.title = 'Asked';"
       " setTimeout(() => location.reload(), 20)\">",
       [this] { return server.RequestCount("/page.html") >= 30; }},
      {"pop-ups that open pop-ups",
       "<body onload=\"window.open('/page.html'); document.title = 'Asked'\">",
       [&] { return app->BrowserWindows().size() >= 21 && all_asked(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.Route("/page.html", "text/html",
                 std::string("<html><head><title>Page</title></head>") + c.page + "</html>");
    // A fresh application each time: its own chain.
    app.reset();
    RunPending();
    Start("/start.html");
    ASSERT_TRUE(Shows(*main, "Start"));
    const int before = server.RequestCount("/page.html");
    Open(*main, "/page.html");
    ASSERT_TRUE(WaitUntil(c.asked_enough, 60s))
        << app->BrowserWindows().size() << " windows, "
        << server.RequestCount("/page.html") - before << " pages";
    RunPending();
    EXPECT_EQ(app->BrowserWindows().size(), 21u);
  }
}

// One click that calls window.open fifty times opens the one window the click allows and the
// twenty of the allowance.
TEST_F(BrowserPopupsTest, OneClickOpensAtMostTwentyOneWindows) {
  server.Route("/click.html", "text/html",
               "<html><head><title>Click</title></head><body style='margin:0'>"
               "<button id='b' style='width:300px;height:300px' onclick=\"for (let i = 0; i < "
               "50; ++i) window.open('/popup.html?' + i); document.title = 'Clicked'\">open"
               "</button></body></html>");
  ASSERT_TRUE(Shows(*main, "Start"));
  Open(*main, "/click.html");
  ASSERT_TRUE(Shows(*main, "Click"));
  GtkWidget* page = GTK_WIDGET(dynamic_cast<WebKitEngine&>(main->WebBrowser1).view());
  // Clicked again only when the page took no click at all (WebKit may drop one sent right
  // after a load): a second click would rightly open a window of its own.
  ASSERT_TRUE(WaitUntil(
      [&] {
        ClickMouse(page, 150, 150);
        return WaitUntil([&] { return app->BrowserWindows().size() > 1; }, 5s);
      },
      30s));
  ASSERT_TRUE(Shows(*main, "Clicked"));
  RunPending();
  EXPECT_EQ(app->BrowserWindows().size(), 22u);
}

TEST_F(BrowserPopupsTest, PopupStillOpensWhenItsAskerClosesMeanwhile) {
  ASSERT_TRUE(Shows(*main, "Start"));
  // As the page asks, before the window answers, its window is closed; the close reaches it
  // while the request lets pending events run.
  struct Hook {
    form1* window;
    bool fired = false;
  } hook{main};
  const guint signal = g_signal_lookup("create", WEBKIT_TYPE_WEB_VIEW);
  const gulong id = g_signal_add_emission_hook(
      signal, 0,
      [](GSignalInvocationHint*, guint, const GValue*, gpointer data) -> gboolean {
        auto& hook = *static_cast<Hook*>(data);
        if (hook.fired) return FALSE;
        hook.fired = true;
        Glib::signal_idle().connect_once(
            [window = hook.window] { PressCloseBox(GTK_WIDGET(window->gobj())); });
        return FALSE;
      },
      &hook, nullptr);
  Open(*main, "/opener.html");
  ASSERT_TRUE(WaitUntil([&] { return hook.fired; }, 30s));
  g_signal_remove_emission_hook(signal, id);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto windows = app->BrowserWindows();
        return windows.size() == 1 && windows[0] != main;
      },
      30s));
  EXPECT_TRUE(Shows(*app->BrowserWindows()[0], "Popup"));
  EXPECT_FALSE(ended);
}

}  // namespace
}  // namespace nimbrel::test
