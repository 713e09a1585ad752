// The browser window as designed: every control's place, size, text and tooltip, and the
// resize rule applied to the real window.
#include "browser/layout.h"
#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

class BrowserLayoutTest : public BrowserTest {};

// One control's designed place in twips. A -1 left or width marks a measure that follows the
// window and is not checked.
struct Designed {
  const char* name;
  Gtk::Widget* widget;
  Rect place;
  const char* tooltip;
  bool shown;
};

// Values are twips, 15 to a pixel, matching the checks that multiply allocated pixels by 15. The
// strips Picture2, Picture3 and Picture1 take the window's width, and popups, cmdgo, cmdsearch,
// Combo2 and Image17 exist but are hidden.
std::vector<Designed> Design(form1& w) {
  return {
      {"Picture2", &w.Picture2, {0, 0, -1, 1050}, nullptr, true},
      {"Picture3", &w.Picture3, {0, 1040, -1, 495}, nullptr, true},
      {"Picture1", &w.Picture1, {0, 1510, -1, 440}, nullptr, true},
      {"popups", &w.popups, {7680, 2160, 975, 255}, nullptr, false},
      {"cmdgo", &w.cmdgo, {1560, 8160, 855, 255}, nullptr, false},
      {"cmdsearch", &w.cmdsearch, {2400, 8160, 1095, 300}, nullptr, false},
      {"Image7", &w.Image7, {0, 0, 900, 930}, "New Window", true},
      {"Image5", &w.Image5, {960, 0, 1005, 1005}, "Backward", true},
      {"Image4", &w.Image4, {1920, 0, 1005, 1005}, "Forward", true},
      {"Image1", &w.Image1, {2880, 0, 1005, 1005}, "Stop", true},
      {"Image3", &w.Image3, {3840, 0, 1005, 1005}, "Refresh", true},
      {"Image2", &w.Image2, {4800, 0, 1005, 1005}, "Home", true},
      {"Image6", &w.Image6, {5760, 0, 900, 930}, "Favorites", true},
      {"Image8", &w.Image8, {6720, 0, 1005, 915}, "Clear History", true},
      {"Image9", &w.Image9, {7680, 0, 1020, 930}, "Save", true},
      {"Image10", &w.Image10, {8640, 0, 1005, 945}, "Popup Enable/Disable", true},
      {"Image11", &w.Image11, {9600, 0, 1005, 945}, "Print", true},
      {"Image12", &w.Image12, {10560, 0, 1005, 945}, "Copy", true},
      {"Image13", &w.Image13, {11520, 0, 990, 945}, "Cut", true},
      {"Image20", &w.Image20, {12840, 120, 795, 795}, "Help!", true},
      {"Image14", &w.Image14, {13800, 0, 1005, 930}, "Settings", true},
      {"Label1", &w.Label1, {120, 120, 615, 315}, nullptr, true},
      {"Combo1", &w.Combo1, {840, 80, 4695, 315}, nullptr, true},
      {"Image15", &w.Image15, {5880, 75, 810, 330}, nullptr, true},
      {"Label2", &w.Label2, {5880, 120, 855, 315}, "Go", true},
      {"cmbsearch", &w.cmbsearch, {6840, 80, 2295, 315}, "Input the search phrase here", true},
      {"Image16", &w.Image16, {9240, 75, 1500, 330}, nullptr, true},
      {"Label3", &w.Label3, {9360, 75, 1215, 315}, "Search", true},
      {"Combo2", &w.Combo2, {10800, 80, 3255, 315}, "Browse you bookmarks here", false},
      {"Image17", &w.Image17, {14130, 75, 1050, 330}, nullptr, false},
      {"Label4", &w.Label4, {14160, 75, 975, 315}, "Clear all Favorites", true},
      {"Image18", &w.Image18, {120, 45, 3315, 330}, nullptr, true},
      {"Image19", &w.Image19, {3525, 45, 2220, 330}, nullptr, true},
      {"lblStatus", &w.lblStatus, {5880, 120, -1, 315}, nullptr, true},
      {"ProgressBar1", &w.ProgressBar1.widget(), {-1, 0, 465, 1065}, nullptr, true},
  };
}

TEST_F(BrowserLayoutTest, EveryControlAsDesigned) {
  Start();
  for (const auto& d : Design(*main)) {
    SCOPED_TRACE(d.name);
    const Rect got = PlaceOf(*d.widget);
    if (d.place.left >= 0) {
      // Each measure may differ from its design by at most 15 twips, one pixel.
      EXPECT_NEAR(got.left, d.place.left, 15);
    }
    EXPECT_NEAR(got.top, d.place.top, 15);
    if (d.place.width >= 0) {
      EXPECT_NEAR(got.width, d.place.width, 15);
    }
    EXPECT_NEAR(got.height, d.place.height, 15);
    EXPECT_EQ(d.widget->get_visible(), d.shown);
    if (d.tooltip) {
      EXPECT_EQ(d.widget->get_tooltip_text(), d.tooltip);
    }
    // Nothing inside a shown control asks for more room than its designed size.
    if (d.shown && d.place.width >= 0) {
      // Allocated pixels times 15 may exceed the design by at most one pixel. A child asking for
      // more room than designed would show up here as a grown allocation.
      EXPECT_LE(d.widget->get_allocated_width() * 15, d.place.width + 15);
      EXPECT_LE(d.widget->get_allocated_height() * 15, d.place.height + 15);
    }
  }
}

TEST_F(BrowserLayoutTest, TextsAsDesigned) {
  Start();
  EXPECT_EQ(main->Label1.get_text(), "Address:");
  EXPECT_EQ(main->Label2.label().get_text(), "Go!");
  EXPECT_EQ(main->Label3.label().get_text(), "Search!");
  EXPECT_EQ(main->Label4.label().get_text(), "Clear");
  EXPECT_EQ(main->cmbsearch.get_entry()->get_text(), "Input your search phrase here");
  EXPECT_EQ(main->Combo2.get_entry()->get_text(), "Favorites");
  EXPECT_EQ(main->popups.get_label(), "Check1");
  EXPECT_EQ(main->cmdgo.get_label(), "Go!");
  EXPECT_EQ(main->cmdsearch.get_label(), "Search");
  EXPECT_EQ(main->lblStatus.get_text(), "");
  EXPECT_EQ(main->Label5.get_text(), "");
  EXPECT_TRUE(main->ProgressBar1.Visible());
  EXPECT_EQ(main->ProgressBar1.Max(), 100);
  EXPECT_EQ(main->ProgressBar1.Value(), 0);
}

TEST_F(BrowserLayoutTest, ResizeFitsTheVisibleClientArea) {
  Start();
  Unmaximize(*main);
  // For each size the test waits until the client area is reported in twips. It then checks that
  // the browser area fills the width and the height below kBrowserAreaTop, the progress bar and
  // status label end at the right edge, and the three strips span the width.
  for (const auto& [width, height] : {std::pair{1024, 768}, {1200, 600}, {800, 500}}) {
    SCOPED_TRACE(width);
    main->resize(width, height);
    // Copied: clang 14 cannot capture a structured binding.
    ASSERT_TRUE(WaitUntil([&, width = width, height = height] {
      return main->ClientWidth() == width * 15 && main->ClientHeight() == height * 15;
    }));
    EXPECT_EQ(main->WebBrowser1.Width(), width * 15);
    EXPECT_EQ(main->WebBrowser1.Height(), height * 15 - kBrowserAreaTop);
    EXPECT_EQ(main->ProgressBar1.Left() + main->ProgressBar1.Width(), width * 15);
    for (Strip* strip : {&main->Picture2, &main->Picture3, &main->Picture1})
      EXPECT_EQ(PlaceOf(*strip).width, width * 15);
    EXPECT_EQ(PlaceOf(main->lblStatus).left + PlaceOf(main->lblStatus).width, width * 15);
    const Rect banner = PlaceOf(main->Label5);
    EXPECT_LE(banner.left + banner.width, width * 15);
    EXPECT_GE(banner.top, 0);
    // 495 twips is Picture3's designed height in the table above, which the banner Label5 must fit
    // within.
    EXPECT_LE(banner.top + banner.height, 495) << "the banner lies inside the address strip";
    // Only from 1024 pixels wide is there room for the banner to end left of Label4, whose
    // designed left is 14160 twips.
    if (width >= 1024) {
      EXPECT_LE(banner.left + banner.width, PlaceOf(main->Label4).left)
          << "the banner never covers the Clear label";
    }
  }
}

TEST_F(BrowserLayoutTest, TooShortWindowKeepsTheBrowserAreaAndLaysOutTheRest) {
  Start();
  Unmaximize(*main);
  // Both measures are waited for: a desktop may pass through other sizes on the way.
  main->resize(900, 600);
  ASSERT_TRUE(WaitUntil(
      [&] { return main->ClientWidth() == 900 * 15 && main->ClientHeight() == 600 * 15; }));
  const int kept = main->WebBrowser1.Height();
  // 100 pixels is 1500 twips, less than the strips' designed bottom of 1510 + 440 = 1950. The
  // browser area keeps its last height while its width still follows, and the progress bar moves
  // to 10500 - 465 = 10035.
  main->resize(700, 100);  // 1500 twips: shorter than the strips
  ASSERT_TRUE(WaitUntil(
      [&] { return main->ClientWidth() == 700 * 15 && main->ClientHeight() == 100 * 15; }));
  EXPECT_EQ(main->WebBrowser1.Height(), kept);
  EXPECT_EQ(main->WebBrowser1.Width(), 700 * 15);
  EXPECT_EQ(main->ProgressBar1.Left(), 700 * 15 - 465);
  // The page-load rules skip the height the same way.
  EngineOf(*main).DownloadBegin.emit();
  EngineOf(*main).NavigateComplete2.emit();
  EXPECT_EQ(main->WebBrowser1.Height(), kept);
}

TEST_F(BrowserLayoutTest, MinimizedWindowKeepsItsLayout) {
  Start();
  Unmaximize(*main);
  main->resize(1000, 700);
  ASSERT_TRUE(WaitUntil([&] { return main->ClientWidth() == 1000 * 15; }));
  // A hand-made window-state event marks the window iconified without a window manager having to
  // minimize it.
  GdkEventWindowState state{};
  state.type = GDK_WINDOW_STATE;
  state.new_window_state = GDK_WINDOW_STATE_ICONIFIED;
  state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
  gtk_widget_event(GTK_WIDGET(main->gobj()), reinterpret_cast<GdkEvent*>(&state));
  EXPECT_TRUE(main->Minimized());
  // The width is set to 123 by hand, so a Form_Resize that lays out while minimized would
  // overwrite it. The next event with no state bits restores the window, which must lay it out
  // again.
  main->WebBrowser1.SetWidth(123);
  main->Form_Resize();
  EXPECT_EQ(main->WebBrowser1.Width(), 123) << "a minimized window is not laid out";
  state.new_window_state = GdkWindowState(0);
  gtk_widget_event(GTK_WIDGET(main->gobj()), reinterpret_cast<GdkEvent*>(&state));
  EXPECT_EQ(main->WebBrowser1.Width(), 1000 * 15) << "restoring lays it out again";
}

TEST_F(BrowserLayoutTest, EachWindowLaysOutItself) {
  Start();
  // A second window is sized differently from the first, so each window's browser area must follow
  // its own client area.
  form1& second = app->NewBrowserWindow();
  second.show();
  Unmaximize(*main);
  Unmaximize(second);
  main->resize(1000, 700);
  second.resize(640, 480);
  ASSERT_TRUE(WaitUntil(
      [&] { return main->ClientWidth() == 1000 * 15 && second.ClientWidth() == 640 * 15; }));
  EXPECT_EQ(main->WebBrowser1.Width(), 1000 * 15);
  EXPECT_EQ(second.WebBrowser1.Width(), 640 * 15);
  EXPECT_EQ(second.WebBrowser1.Height(), 480 * 15 - kBrowserAreaTop);
}

}  // namespace
}  // namespace nimbrel::test
