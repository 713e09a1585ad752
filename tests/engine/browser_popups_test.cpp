// Whole browser windows on the real engine: a page's pop-up opens a browser window while the
// window allows it, and none while it blocks.
#include <glibmm/main.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>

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
  main->Image10_Click();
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
  // The next page of the same window starts again.
  Open(*main, "/opener.html");
  EXPECT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == 22; }, 30s));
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
