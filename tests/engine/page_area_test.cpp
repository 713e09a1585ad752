// Where the page lies in a browser window on the real engine: right under the strips, filling
// the rest of the client area, whatever the desktop draws around the window (a title bar of the
// toolkit's own on Wayland), in the main window and in a pop-up's.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <array>
#include <string>

#include "browser/layout.h"
#include "engine/app_fixture.h"
#include "engine_fixture.h"
#include "platform/twips.h"
#include "support/snapshot.h"

namespace nimbrel::test {
namespace {

using namespace std::chrono_literals;

using Colour = std::array<int, 3>;
constexpr Colour kTopColour{0, 160, 0};
constexpr Colour kPageColour{0, 0, 255};
constexpr int kTopHeight = 40;

// A page whose top 40 pixels are one colour and the rest another.
const std::string kBands =
    "<!DOCTYPE html><html><head><title>Bands</title><style>html, body { margin: 0; height: "
    "100%; background: rgb(0, 0, 255) } #top { height: 40px; background: rgb(0, 160, 0) }"
    "</style></head><body><div id='top'></div></body></html>";

class PageAreaTest : public BrowserOnEngineTest {
 protected:
  PageAreaTest() : BrowserOnEngineTest(Setup{.start_now = false}) {
    server.Route("/bands.html", "text/html", kBands);
    server.Route("/opener.html", "text/html",
                 "<html><head><title>Opener</title></head><body onload=\"window.open("
                 "'/bands.html', 'pop', 'width=400,height=300')\">opener</body></html>");
  }

  static WebKitWebView* View(form1& window) {
    return dynamic_cast<WebKitEngine&>(window.WebBrowser1).view();
  }

  // The page lies right under the strips, fills the rest of the client area and shows its top
  // band whole.
  void ExpectPageRightUnderTheStrips(form1& window) {
    ASSERT_TRUE(Shows(window, "Bands"));
    ASSERT_TRUE(WaitUntil([&] { return window.get_mapped(); }, 10s));
    Gtk::Widget& client = *window.get_child();
    const int top = Px(kBrowserAreaTop);
    // Once the window has taken its size, the area fills what lies under the strips.
    EXPECT_TRUE(WaitUntil(
        [&] {
          const Gdk::Rectangle area = PageArea(window);
          return area.get_y() == top && area.get_x() == 0 &&
                 area.get_width() == client.get_allocated_width() &&
                 area.get_height() == client.get_allocated_height() - top;
        },
        10s))
        << "page area at " << Describe(PageArea(window)) << " in a client area of " << client.get_allocated_width() << "x"
        << client.get_allocated_height();
    // The page sees the whole area and its own top at its top-left.
    EXPECT_EQ(RunScript(View(window), "innerHeight"),
              std::to_string(client.get_allocated_height() - top));
    EXPECT_EQ(RunScript(View(window), "document.elementFromPoint(1, 1).id"), "top");
    // What the window draws: the page's top band right under the strips, then the page.
    const auto drawn = [&](int y) {
      const Snapshot shot(client);
      Colour seen{};
      for (const int x : {2, shot.width() / 2, shot.width() - 3}) {
        seen = shot.at(x, y);
        if (seen != shot.at(2, y)) return Colour{-1, -1, -1};
      }
      return seen;
    };
    EXPECT_TRUE(WaitUntil([&] { return drawn(top) == kTopColour; }, 10s));
    for (const int y : {top, top + kTopHeight / 2, top + kTopHeight - 1})
      EXPECT_EQ(drawn(y), kTopColour) << "at " << y;
    EXPECT_EQ(drawn(top + kTopHeight), kPageColour);
    EXPECT_NE(drawn(top - 1), kTopColour);
  }
};

TEST_F(PageAreaTest, ThePageStartsRightUnderTheStripsAndFillsTheRest) {
  Start("/bands.html");
  ExpectPageRightUnderTheStrips(*main);
}

TEST_F(PageAreaTest, APopUpsPageStartsRightUnderItsStrips) {
  Start("/opener.html");
  ASSERT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == 2; }, 30s));
  ExpectPageRightUnderTheStrips(*app->BrowserWindows()[1]);
}

}  // namespace
}  // namespace nimbrel::test
