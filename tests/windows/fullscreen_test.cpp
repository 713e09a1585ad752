// Fullscreen with the fake engine: the page alone on the whole window at the page's request or
// after F11, until the page leaves it, F11 or Escape, and the strips and layout as they were
// afterwards.
#include <gdk/gdkwayland.h>
#include <gdkmm/monitor.h>

#include <algorithm>
#include <functional>
#include <string>

#include "browser/layout.h"
#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

class FullscreenTest : public BrowserTest {
 protected:
  // The main window, restored at a size of its own.
  void StartRestored() {
    Start();
    WaitShown(*main);
    Unmaximize(*main);
    main->resize(1000, 700);
    ASSERT_TRUE(WaitUntil([&] {
      return main->ClientWidth() == 1000 * 15 && main->ClientHeight() == 700 * 15;
    }));
  }
  bool StripsShown() {
    return main->Picture2.get_visible() && main->Picture3.get_visible() &&
           main->Picture1.get_visible();
  }
  bool StripsHidden() {
    return !main->Picture2.get_visible() && !main->Picture3.get_visible() &&
           !main->Picture1.get_visible();
  }
  // The page area and the client area in twips, and which strips are shown.
  std::string Layout() {
    const Rect page = PlaceOf(main->WebBrowser1.widget());
    return "page area at " + std::to_string(page.left) + "," + std::to_string(page.top) + " " +
           std::to_string(main->WebBrowser1.Width()) + "x" +
           std::to_string(main->WebBrowser1.Height()) + " in a client area of " +
           std::to_string(main->ClientWidth()) + "x" + std::to_string(main->ClientHeight()) +
           ", strips shown " + std::to_string(main->Picture2.get_visible()) +
           std::to_string(main->Picture3.get_visible()) +
           std::to_string(main->Picture1.get_visible());
  }
  Gdk::Rectangle Screen() {
    Gdk::Rectangle screen;
    main->get_display()->get_monitor_at_window(main->get_window())->get_geometry(screen);
    return screen;
  }
  // Whether the desktop makes a window fullscreen when asked. On X11 a window manager does, and
  // the tests' X server runs none; on Wayland the compositor does.
  bool DesktopMakesFullscreen() { return GDK_IS_WAYLAND_DISPLAY(main->get_display()->gobj()); }
  // The page has the whole screen: the window's client area is the screen's (where the desktop
  // makes windows fullscreen), and the page area covers all of it.
  ::testing::AssertionResult PageAlone() {
    const Gdk::Rectangle screen = Screen();
    const bool whole_screen = DesktopMakesFullscreen();
    if (WaitUntil([&] {
          const Rect page = PlaceOf(main->WebBrowser1.widget());
          return StripsHidden() && page.left == 0 && page.top == 0 &&
                 (!whole_screen || (main->ClientWidth() == screen.get_width() * 15 &&
                                    main->ClientHeight() == screen.get_height() * 15)) &&
                 main->WebBrowser1.Width() == main->ClientWidth() &&
                 main->WebBrowser1.Height() == main->ClientHeight();
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Layout();
  }
  // The window as it was before: strips shown, the page area under them at the restored size.
  ::testing::AssertionResult AsBefore() {
    if (WaitUntil([&] {
          const Rect page = PlaceOf(main->WebBrowser1.widget());
          return !main->Fullscreen() && StripsShown() && page.left == 0 &&
                 page.top == kBrowserAreaTop && main->ClientWidth() == 1000 * 15 &&
                 main->ClientHeight() == 700 * 15 && main->WebBrowser1.Width() == 1000 * 15 &&
                 main->WebBrowser1.Height() == 700 * 15 - kBrowserAreaTop;
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Layout();
  }
};

TEST_F(FullscreenTest, EnteredAndLeftByThePageOrTheUser) {
  const struct {
    const char* name;
    std::function<void()> enter;
    std::function<void()> leave;
    bool page_asked_to_leave;
  } cases[] = {
      {"F11, then F11", [this] { PressKey(*main, GDK_KEY_F11); },
       [this] { PressKey(*main, GDK_KEY_F11); }, false},
      {"F11, then Escape", [this] { PressKey(*main, GDK_KEY_F11); },
       [this] { PressKey(*main, GDK_KEY_Escape); }, false},
      {"the page, which leaves by itself",
       [this] { EngineOf(*main).PageEntersFullscreen(); },
       [this] { EngineOf(*main).PageLeavesFullscreen(); }, false},
      {"the page, then Escape",
       [this] { EngineOf(*main).PageEntersFullscreen(); },
       [this] { PressKey(*main, GDK_KEY_Escape); }, true},
      {"the page, then F11", [this] { EngineOf(*main).PageEntersFullscreen(); },
       [this] { PressKey(*main, GDK_KEY_F11); }, true},
  };
  StartRestored();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngine& engine = EngineOf(*main);
    engine.calls.clear();
    c.enter();
    EXPECT_TRUE(main->Fullscreen());
    EXPECT_TRUE(PageAlone());
    c.leave();
    EXPECT_TRUE(AsBefore());
    const bool asked = std::count(engine.calls.begin(), engine.calls.end(), "ExitFullscreen") > 0;
    EXPECT_EQ(asked, c.page_asked_to_leave);
    // Escape is fullscreen's only: the Stop it would be otherwise was not run.
    EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "Stop"), 0);
  }
}

TEST_F(FullscreenTest, PageLoadsKeepTheWholeWindowForThePage) {
  StartRestored();
  PressKey(*main, GDK_KEY_F11);
  ASSERT_TRUE(PageAlone());
  const int width = main->WebBrowser1.Width();
  const int height = main->WebBrowser1.Height();
  FakeEngine& engine = EngineOf(*main);
  engine.DownloadBegin.emit();
  EXPECT_EQ(main->WebBrowser1.Height(), height);
  engine.Load("http://127.0.0.1/next.html", "Next");
  EXPECT_EQ(main->WebBrowser1.Height(), height);
  EXPECT_EQ(main->WebBrowser1.Width(), width);
  EXPECT_EQ(PlaceOf(main->WebBrowser1.widget()).top, 0);
  EXPECT_TRUE(StripsHidden());
  PressKey(*main, GDK_KEY_F11);
  EXPECT_TRUE(AsBefore());
  EXPECT_EQ(main->get_title(), "Nimbrel - Next");
}

}  // namespace
}  // namespace nimbrel::test
