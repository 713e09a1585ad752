// The help window: one for the whole application, its texts and places, and how it keeps the
// application running.
#include <gdkmm/cursor.h>

#include "help/frmhelp.h"
#include "platform/controls.h"
#include "support/browser_fixture.h"
#include "support/snapshot.h"

namespace nimbrel::test {
namespace {

// Fixture whose OpenHelp starts the browser and opens the single help window from the main window.
class HelpWindowTest : public BrowserTest {
 protected:
  // Waits up to five seconds for the help window to be mapped, then runs pending events so its
  // controls are laid out before their places and sizes are read.
  frmhelp& OpenHelp() {
    Start();
    WaitShown(*main);
    Click(main->Image20);
    frmhelp& help = app->help();
    EXPECT_TRUE(WaitUntil([&] { return help.get_mapped(); }, std::chrono::seconds(5)));
    RunPending();
    return help;
  }
};

// Compares left and top exactly, and width and height to within 15 twips, which is one pixel of
// rounding. The second pair of checks uses the real allocation, so a control that is placed right
// but allocated another size still fails.
void ExpectPlace(Gtk::Widget& widget, const Rect& place) {
  const Rect got = PlaceOf(widget);
  EXPECT_EQ(got.left, place.left);
  EXPECT_EQ(got.top, place.top);
  EXPECT_NEAR(got.width, place.width, 15);
  EXPECT_NEAR(got.height, place.height, 15);
  // The designed size is the size the control really gets.
  EXPECT_NEAR(widget.get_allocated_width() * 15, place.width, 15);
  EXPECT_NEAR(widget.get_allocated_height() * 15, place.height, 15);
}

// The help window is created only on first use. Both browser windows' Image20 give back the same
// instance. A click re-shows it after it is hidden, and it is not modal, so browser windows stay
// usable behind it.
TEST_F(HelpWindowTest, OneWindowForEveryBrowserWindow) {
  Start();
  form1& second = app->NewBrowserWindow();
  second.show();
  WaitShown(*main);
  WaitShown(second);
  EXPECT_FALSE(app->HelpLoaded());
  Click(main->Image20);
  frmhelp* first = &app->help();
  EXPECT_TRUE(first->get_visible());
  first->hide();
  Click(second.Image20);
  EXPECT_EQ(&app->help(), first);
  EXPECT_TRUE(first->get_visible());
  EXPECT_FALSE(first->get_modal());
}

TEST_F(HelpWindowTest, LooksAsDesigned) {
  frmhelp& help = OpenHelp();
  EXPECT_EQ(help.get_title(), "Nimbrel Help");
  EXPECT_FALSE(help.get_resizable());
  EXPECT_EQ(help.get_type_hint(), Gdk::WINDOW_TYPE_HINT_DIALOG);
  EXPECT_EQ(help.property_window_position().get_value(), Gtk::WIN_POS_CENTER);
  EXPECT_FALSE(help.get_icon_list().empty());
  // Lines that run past the right edge do not widen the window.
  EXPECT_EQ(ClientWidthOf(help), 7440);
  EXPECT_EQ(ClientHeightOf(help), 8775);

  EXPECT_EQ(help.lblTitle.get_text(), "N i m b r e l  H e l p");
  EXPECT_EQ(help.lblTitle.get_xalign(), 0.5f);
  // The title starts 120 twips left of the client edge and is 7575 wide, so it runs past both
  // sides of the 7440-wide client area.
  ExpectPlace(help.lblTitle, {-120, 0, 7575, 735});

  // `column` picks the left or right list, and `n` is the one-based row number as it reads in the
  // window.
  struct RowCase {
    std::vector<std::unique_ptr<frmhelp::Row>>* column;
    int n;
    std::string tooltip;
    std::string text;
    Rect picture;
  };
  const int kTextHeight = 375;
  const std::vector<RowCase> rows = {
      {&help.left, 1, "New Window", "Open New Window", {-135, 720, 1020, 1020}},
      {&help.left, 2, "Backward", "Navigate Backward", {-120, 1680, 1005, 1005}},
      {&help.left, 3, "Forward", "Navigate Forward", {-120, 2640, 1005, 1005}},
      {&help.left, 4, "Stop", "Stop loading the page", {-120, 3600, 1005, 1005}},
      {&help.left, 5, "Refresh", "Refresh", {-120, 4560, 1005, 1005}},
      {&help.left, 6, "Home", "Home", {-120, 5520, 1005, 1005}},
      {&help.left, 7, "Favorites", "Show Favorites", {-135, 6480, 1020, 1020}},
      {&help.right, 1, "Clear History", "Clear History", {3600, 720, 1020, 1020}},
      {&help.right, 2, "Save", "Save As..", {3600, 1680, 1020, 1020}},
      {&help.right, 3, "Popup Enable/Disable", "Pop-ups On/Off", {3600, 2640, 1020, 1020}},
      {&help.right, 4, "Print", "Print", {3600, 3600, 1020, 1020}},
      {&help.right, 5, "Copy", "Copy", {3600, 4560, 1020, 1020}},
      {&help.right, 6, "Cut", "Cut", {3600, 5520, 1020, 1020}},
      {&help.right, 7, "Settings", "Settings", {3600, 6480, 1020, 1020}},
  };
  ASSERT_EQ(help.left.size(), 7u);
  ASSERT_EQ(help.right.size(), 7u);
  for (const RowCase& r : rows) {
    SCOPED_TRACE(r.text);
    frmhelp::Row& row = *(*r.column)[r.n - 1];
    EXPECT_EQ(row.picture.get_tooltip_text(), r.tooltip);
    ExpectPlace(row.picture, r.picture);
    // The artwork fills the picture: 68 x 68, or stretched to its smaller box.
    EXPECT_EQ(row.picture.image().get_pixbuf()->get_width() * 15, r.picture.width);
    EXPECT_EQ(row.text.get_text(), r.text);
    // Each text sits 360 twips below its picture's top. For example, Backward's picture at 1680
    // puts its text at 2040, and the left column's text starts at 960 while the right column's
    // starts at 4680.
    const int text_left = r.column == &help.left ? 960 : 4680;
    ExpectPlace(row.text, {text_left, r.picture.top + 360, 2655, kTextHeight});
    EXPECT_TRUE(row.text.get_style_context()->has_class("help-text"));
  }
  // The display keeps one cursor of a kind; on Wayland it is made from the theme's cursor of
  // that name and tells no kind of its own.
  EXPECT_EQ(help.left[3]->picture.get_window()->get_cursor(),
            Gdk::Cursor::create(help.get_display(), Gdk::ICON));

  // Every separator is 15 twips, one pixel, high. The first five start 120 twips left of the edge,
  // and the last is 60 twips narrower than the rest.
  const Rect lines[] = {{-120, 1680, 7560, 15}, {-120, 2640, 7560, 15}, {-120, 3600, 7560, 15},
                        {-120, 4560, 7560, 15}, {-120, 5520, 7560, 15}, {0, 6480, 7560, 15},
                        {0, 7440, 7500, 15}};
  for (std::size_t i = 0; i < help.lines.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectPlace(help.lines[i], lines[i]);
    EXPECT_TRUE(help.lines[i].get_style_context()->has_class("window-text-line"));
  }

  EXPECT_EQ(help.lblShortcutKeys.get_text(), "Shortcut Keys");
  ExpectPlace(help.lblShortcutKeys, {0, 7560, 7455, 375});
  struct ShortcutCase {
    std::string text;
    Rect place;
  };
  // Two rows, at 8040 and 8400, with three columns each at 1080, 2760 and 4560. help.shortcuts
  // holds them row by row, left to right.
  const std::vector<ShortcutCase> shortcuts = {
      {"Find : Ctrl + F", {1080, 8040, 1455, 255}},  {"Copy : Ctrl + C", {2760, 8040, 1815, 255}},
      {"Cut : Ctrl + X", {4560, 8040, 1815, 255}},   {"Refresh : F5", {1080, 8400, 1335, 255}},
      {"Paste : Ctrl + V", {2760, 8400, 1815, 255}}, {"Print: Ctrl + P", {4560, 8400, 1575, 255}},
  };
  // Stops the test before the index loop if the window has a different number of shortcut labels.
  ASSERT_EQ(help.shortcuts.size(), shortcuts.size());
  for (std::size_t i = 0; i < shortcuts.size(); ++i) {
    SCOPED_TRACE(shortcuts[i].text);
    EXPECT_EQ(help.shortcuts[i]->get_text(), shortcuts[i].text);
    ExpectPlace(*help.shortcuts[i], shortcuts[i].place);
  }
}

TEST_F(HelpWindowTest, FontsFollowTheDesign) {
  frmhelp& help = OpenHelp();
  struct FontCase {
    Gtk::Widget& widget;
    std::string family;
    double points;
    Pango::Weight weight;
    Pango::Style style;
  };
  const std::vector<FontCase> fonts = {
      {help.lblTitle, "Arial Black", 23.25, Pango::WEIGHT_BOLD, Pango::STYLE_ITALIC},
      {help.left[0]->text, "Arial", 12, Pango::WEIGHT_BOLD, Pango::STYLE_NORMAL},
      {help.right[6]->text, "Arial", 12, Pango::WEIGHT_BOLD, Pango::STYLE_NORMAL},
      {help.lblShortcutKeys, "Arial", 14.25, Pango::WEIGHT_BOLD, Pango::STYLE_NORMAL},
      {*help.shortcuts[0], "Arial", 12, Pango::WEIGHT_NORMAL, Pango::STYLE_NORMAL},
  };
  for (const FontCase& f : fonts) {
    const Pango::FontDescription font = f.widget.get_style_context()->get_font();
    SCOPED_TRACE(font.to_string());
    // The family may come as a comma-separated list, so only the name before the first comma is
    // compared; with no comma, find gives npos and the whole name is kept.
    EXPECT_EQ(font.get_family().substr(0, font.get_family().find(',')), f.family);
    // Pango gives sizes in units of Pango::SCALE per point, so 23.25 points is read back by
    // dividing.
    EXPECT_NEAR(font.get_size() / double(Pango::SCALE), f.points, 0.01);
    EXPECT_EQ(font.get_weight(), f.weight);
    EXPECT_EQ(font.get_style(), f.style);
  }
}

TEST_F(HelpWindowTest, BannerAndLinesAreDrawn) {
  frmhelp& help = OpenHelp();
  // The banner's background, away from its letters.
  const Snapshot banner(help.lblTitle);
  // Corners two pixels inside the banner lie clear of the letters, so they show only the
  // background colour.
  EXPECT_EQ(banner.at(2, 2), (std::array<int, 3>{128, 128, 255}));
  EXPECT_EQ(banner.at(banner.width() - 3, banner.height() - 3),
            (std::array<int, 3>{128, 128, 255}));
  // Each line is one solid pixel high, drawn in the theme's text colour (dark here) end to end.
  for (Gtk::Separator& line : help.lines) {
    const Snapshot drawn(line);
    ASSERT_EQ(drawn.height(), 1);
    for (int x : {0, drawn.width() / 2, drawn.width() - 1}) {
      const auto pixel = drawn.at(x, 0);
      // A sum of channels below 300 means an average channel below 100: a dark pixel at the start,
      // middle and end of each line.
      EXPECT_LT(pixel[0] + pixel[1] + pixel[2], 3 * 100) << x;
    }
  }
}

TEST_F(HelpWindowTest, ClicksAndKeysDoNothing) {
  frmhelp& help = OpenHelp();
  const auto navigations = EngineOf(*main).Navigations();
  for (auto* column : {&help.left, &help.right})
    for (const auto& row : *column) {
      // No handler is connected to any picture's click, which the clicks that follow confirm by
      // changing nothing.
      EXPECT_EQ(row->picture.signal_click().size(), 0u);
      Click(row->picture);
      Click(row->text);
    }
  Click(help.lblTitle);
  for (guint key : {GDK_KEY_Escape, GDK_KEY_Return, GDK_KEY_F5}) PressKey(help, key);
  EXPECT_TRUE(app->HelpLoaded());
  EXPECT_TRUE(help.get_visible());
  EXPECT_EQ(app->BrowserWindows().size(), 1u);
  EXPECT_EQ(EngineOf(*main).Navigations(), navigations);
  // Nothing navigated, opened, closed or asked, and the help window is still loaded and shown.
  EXPECT_TRUE(messages.shown().empty());
}

TEST_F(HelpWindowTest, KeepsTheApplicationRunningUntilItIsClosed) {
  frmhelp& help = OpenHelp();
  // Loads the settings window, hidden, so the test also shows that a loaded settings window alone
  // does not keep the application running.
  app->settings();
  Close(*main);
  EXPECT_TRUE(app->BrowserWindows().empty());
  EXPECT_TRUE(app->HelpLoaded());
  EXPECT_FALSE(ended);
  // Closing help is the last step that ends the application: help is unloaded and `ended` becomes
  // true only here.
  Close(help);
  EXPECT_FALSE(app->HelpLoaded());
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace nimbrel::test
