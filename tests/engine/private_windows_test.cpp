// Private windows on the real engine: their website data is their own, shared by the private
// windows of the session and gone with the last of them; their pop-ups are private too.
#include <algorithm>

#include "app_fixture.h"

namespace nimbrel::test {
namespace {

using namespace std::chrono_literals;

class PrivateWindowsOnEngineTest : public BrowserOnEngineTest {
 protected:
  PrivateWindowsOnEngineTest() {
    for (const std::string kind : {"normal", "private"}) {
      server.Route("/set-" + kind, [kind](const HttpRequest&) {
        HttpResponse response;
        response.body = "<title>Set " + kind + "</title>";
        response.headers.emplace_back("Set-Cookie", kind + "=yes; Max-Age=3600; Path=/");
        return response;
      });
    }
    for (int i = 0; i < 8; ++i) {
      const std::string n = std::to_string(i);
      server.Route("/check" + n, "text/html", "<title>Check " + n + "</title>");
    }
  }
  // The cookies the browser sent with its request for `path`.
  std::string CookiesSentFor(const std::string& path) {
    const auto requests = server.ReceivedRequests();
    const auto found = std::find_if(requests.begin(), requests.end(),
                                    [&](const HttpRequest& r) { return r.path == path; });
    return found == requests.end() ? "<not asked>" : found->Header("cookie");
  }
  // Ctrl+Shift+N in `from`, as the keyboard sends it; the private window it opened.
  form1& OpenPrivateWindow(form1& from) {
    const std::size_t before = app->BrowserWindows().size();
    PressKey(GTK_WIDGET(from.gobj()), GDK_KEY_N, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    EXPECT_EQ(app->BrowserWindows().size(), before + 1);
    form1& made = *app->BrowserWindows().back();
    EXPECT_TRUE(made.WebBrowser1.Private());
    return made;
  }
  ::testing::AssertionResult ShowsPrivately(form1& window, const std::string& title) {
    return Shows(window, title + " (Private)");
  }
};

TEST_F(PrivateWindowsOnEngineTest, CookiesStayOnTheirSideAndGoWithTheLastPrivateWindow) {
  ASSERT_TRUE(Shows(*main, "Start"));
  Open(*main, "/set-normal");
  ASSERT_TRUE(Shows(*main, "Set normal"));

  form1& first = OpenPrivateWindow(*main);
  ASSERT_TRUE(ShowsPrivately(first, "Start"));
  Open(first, "/check0");
  ASSERT_TRUE(ShowsPrivately(first, "Check 0"));
  EXPECT_EQ(CookiesSentFor("/check0"), "") << "a private window sees no cookie of the others";
  Open(first, "/set-private");
  ASSERT_TRUE(ShowsPrivately(first, "Set private"));

  Open(*main, "/check1");
  ASSERT_TRUE(Shows(*main, "Check 1"));
  EXPECT_EQ(CookiesSentFor("/check1"), "normal=yes") << "the others see no private cookie";

  // The private windows of the session share theirs.
  form1& second = OpenPrivateWindow(*main);
  Open(second, "/check2");
  ASSERT_TRUE(ShowsPrivately(second, "Check 2"));
  EXPECT_EQ(CookiesSentFor("/check2"), "private=yes");

  // Once the last private window has closed, a new one starts with nothing.
  PressCloseBox(GTK_WIDGET(first.gobj()));
  ASSERT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == 2; }, 30s));
  PressCloseBox(GTK_WIDGET(second.gobj()));
  ASSERT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == 1; }, 30s));
  RunPending();
  form1& third = OpenPrivateWindow(*main);
  Open(third, "/check3");
  ASSERT_TRUE(ShowsPrivately(third, "Check 3"));
  EXPECT_EQ(CookiesSentFor("/check3"), "");
  // And the ordinary windows' cookies were kept on disk all along.
  Open(*main, "/check4");
  ASSERT_TRUE(Shows(*main, "Check 4"));
  EXPECT_EQ(CookiesSentFor("/check4"), "normal=yes");
}

TEST_F(PrivateWindowsOnEngineTest, APrivatePagesPopUpIsPrivate) {
  server.Route("/opener.html", "text/html",
               "<html><head><title>Opener</title></head><body onload=\"window.open("
               "'/check5')\">opener</body></html>");
  ASSERT_TRUE(Shows(*main, "Start"));
  form1& secret = OpenPrivateWindow(*main);
  Open(secret, "/set-private");
  ASSERT_TRUE(ShowsPrivately(secret, "Set private"));
  Open(secret, "/opener.html");
  ASSERT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == 3; }, 30s));
  form1& popup = *app->BrowserWindows().back();
  EXPECT_TRUE(popup.WebBrowser1.Private());
  ASSERT_TRUE(ShowsPrivately(popup, "Check 5"));
  EXPECT_EQ(CookiesSentFor("/check5"), "private=yes");
}

}  // namespace
}  // namespace nimbrel::test
