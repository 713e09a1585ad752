// Links, addresses and text dropped on the address box through GTK's drag and drop replace
// its text and go there, as if typed and sent.
#include <gdk/gdkwayland.h>

#include "support/browser_fixture.h"
#include "support/drag.h"

namespace nimbrel::test {
namespace {

class DropsTest : public BrowserTest {};

TEST_F(DropsTest, ALinkOrTextDroppedOnTheAddressBoxReplacesItsTextAndGoesThere) {
  // A drag between windows is the X server's business here, driven by the mouse's events in
  // GDK's queue. On Wayland only the compositor starts one, from a button press it delivered
  // itself, and no window knows where another lies, so the drag cannot be played there.
  if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()))
    GTEST_SKIP() << "a drag between windows needs the compositor's own button press on Wayland";
  const struct {
    const char* what;
    std::vector<Gtk::TargetEntry> targets;
    std::function<void(Gtk::SelectionData&)> fill;
    std::string address;
  } cases[] = {
      {"a URI list, as a file manager or a page's link offers",
       {Gtk::TargetEntry("text/uri-list")},
       [](Gtk::SelectionData& data) {
         data.set_uris({"http://127.0.0.1:9/target.html", "http://127.0.0.1:9/second.html"});
       },
       "http://127.0.0.1:9/target.html"},
      {"text, as a text editor offers",
       {Gtk::TargetEntry("UTF8_STRING"), Gtk::TargetEntry("text/plain")},
       [](Gtk::SelectionData& data) { data.set_text("  dropped example\nfind.html \n"); },
       "dropped example find.html"},
  };
  Start();
  main->unmaximize();
  WaitShown(*main);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    main->Combo1.set_text("http://127.0.0.1:9/find.html");
    const std::size_t before = EngineOf(*main).Navigations().size();
    // Below the browser window, where nothing covers it.
    DragSource source(c.targets, c.fill, 20, 940);
    ASSERT_TRUE(DragAndDrop(source, GTK_WIDGET(main->Combo1.gobj())));
    ASSERT_TRUE(WaitUntil([&] { return EngineOf(*main).Navigations().size() > before; }));
    EXPECT_EQ(EngineOf(*main).Navigations().back(), c.address);
    EXPECT_EQ(main->Combo1.get_text(), c.address);
  }
}

}  // namespace
}  // namespace nimbrel::test
