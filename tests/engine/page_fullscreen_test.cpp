// Fullscreen on the real engine: a page's element shown alone on the whole window after a key
// in the page, until the page leaves it or the user presses Escape; and F11. The page area's
// place and size and the strips before, during and after.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <string>

#include "browser/layout.h"
#include "engine/app_fixture.h"
#include "engine_fixture.h"
#include "platform/twips.h"

namespace nimbrel::test {
namespace {

using namespace std::chrono_literals;

// The key "f" shows the blue box alone on the screen, the key "x" leaves that.
const std::string kVideo =
    "<!DOCTYPE html><html><head><title>Video</title><style>body { margin: 0 } #v { width: 200px;"
    " height: 150px; background: rgb(0, 0, 255) }</style></head><body><div id='v'></div><script>"
    "addEventListener('keydown', e => { if (e.key == 'x') document.exitFullscreen(); "
    "if (e.key == 'f') document.getElementById('v').requestFullscreen()"
    ".catch(e => document.title = 'Refused: ' + e); });"
    "</script></body></html>";

class PageFullscreenTest : public BrowserOnEngineTest {
 protected:
  PageFullscreenTest() : BrowserOnEngineTest(Setup{.start_now = false}) {
    server.Route("/video.html", "text/html", kVideo);
  }

  void SetUp() override {
    Start("/video.html");
    ASSERT_TRUE(Shows(*main, "Video"));
    ASSERT_TRUE(WaitUntil([&] { return main->get_mapped(); }, 10s));
    // The window has taken its size: the page area fills what lies under the strips.
    Gtk::Widget& client = *main->get_child();
    ASSERT_TRUE(WaitUntil([&] {
      const Gdk::Rectangle area = PageArea();
      return area.get_y() == Px(kBrowserAreaTop) &&
             area.get_width() == client.get_allocated_width() &&
             area.get_height() == client.get_allocated_height() - Px(kBrowserAreaTop);
    }));
    before_ = PageArea();
  }

  WebKitWebView* View() { return dynamic_cast<WebKitEngine&>(main->WebBrowser1).view(); }
  std::string Script(const std::string& script) { return RunScript(View(), script); }
  std::string FullscreenElement() {
    return Script("document.fullscreenElement ? document.fullscreenElement.id : 'none'");
  }

  Gdk::Rectangle PageArea() { return BrowserOnEngineTest::PageArea(*main); }
  bool StripsShown(bool shown) {
    for (Strip* strip : {&main->Picture2, &main->Picture3, &main->Picture1})
      if (strip->get_visible() != shown) return false;
    return true;
  }

  // The page alone: the strips hidden, the page area over the whole client area, and the page
  // seeing all of it.
  ::testing::AssertionResult PageAlone() {
    Gtk::Widget& client = *main->get_child();
    const bool alone = WaitUntil(
        [&] {
          const Gdk::Rectangle area = PageArea();
          return main->Fullscreen() && StripsShown(false) && area.get_x() == 0 &&
                 area.get_y() == 0 && area.get_width() == client.get_allocated_width() &&
                 area.get_height() == client.get_allocated_height() &&
                 Script("innerHeight") == std::to_string(client.get_allocated_height());
        },
        kLoadTimeout);
    if (alone) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "page area at " << Describe(PageArea()) << " in a client area of "
           << client.get_allocated_width()
           << "x" << client.get_allocated_height() << ", the page's height "
           << Script("innerHeight");
  }
  // The window as before: the strips shown, the page area under them as it was.
  ::testing::AssertionResult AsBefore() {
    const bool restored = WaitUntil(
        [&] {
          const Gdk::Rectangle area = PageArea();
          return !main->Fullscreen() && StripsShown(true) && area == before_ &&
                 Script("innerHeight") == std::to_string(before_.get_height());
        },
        kLoadTimeout);
    if (restored) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "page area at " << Describe(PageArea()) << ", before " << Describe(before_);
  }

  // A click in the page, which gives it the focus, and the page's key for fullscreen; again
  // until the page takes them (WebKit may drop an event sent right after a load).
  ::testing::AssertionResult AskForFullscreen() {
    GtkWidget* page = GTK_WIDGET(View());
    if (WaitUntil(
            [&] {
              ClickMouse(page, 100, 75);
              RunPending();
              Key(GDK_KEY_f);
              return WaitUntil([&] { return FullscreenElement() == "v"; }, 3s);
            },
            kLoadTimeout))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the page's fullscreen element: " << FullscreenElement()
                                         << ", its title " << main->get_title();
  }
  void Key(guint keyval) {
    PressKey(GTK_WIDGET(main->gobj()), keyval);
    RunPending();
  }

  Gdk::Rectangle before_;
};

TEST_F(PageFullscreenTest, APageIsAloneUntilEscapeOrUntilItLeaves) {
  ASSERT_TRUE(AskForFullscreen());
  EXPECT_TRUE(PageAlone());
  Key(GDK_KEY_Escape);
  EXPECT_TRUE(AsBefore());
  EXPECT_EQ(FullscreenElement(), "none");

  ASSERT_TRUE(AskForFullscreen());
  EXPECT_TRUE(PageAlone());
  Key(GDK_KEY_x);  // the page's own key: it leaves by itself
  EXPECT_TRUE(AsBefore());
  EXPECT_EQ(FullscreenElement(), "none");
}

TEST_F(PageFullscreenTest, F11ShowsThePageAloneAndBack) {
  Key(GDK_KEY_F11);
  EXPECT_TRUE(PageAlone());
  EXPECT_EQ(FullscreenElement(), "none") << "the whole page, not one of its elements";
  Key(GDK_KEY_F11);
  EXPECT_TRUE(AsBefore());
}

}  // namespace
}  // namespace nimbrel::test
