// The favorites window: its look, loading and saving the working folder's list, its buttons,
// its pop-up menu, the double-click hand-off to the main window, and its failures.
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "favorites/frmFavorites.h"
#include "platform/controls.h"
#include "support/browser_fixture.h"
#include "support/fifo.h"
#include "support/menu.h"
#include "support/window_watch.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kSeed = kDefaultSiteAddress + "/";

class FavoritesWindowTest : public BrowserTest {
 protected:
  // The two ways to remove the selected entry: the Remove button, and the list's menu.
  std::vector<std::function<void(frmFavorites&)>> RemoveWays();
  // Starts the application with this favorites file in the working folder, and opens the
  // window with the main window's Favorites picture.
  frmFavorites& OpenWith(const std::string& file) {
    home.Write("work/favorites.fav", file);
    Start();
    return Open(*main);
  }
  frmFavorites& Open(form1& window) {
    WaitShown(window);
    Click(window.Image6);
    EXPECT_TRUE(app->FavoritesLoaded());
    frmFavorites& favorites = app->favorites();
    WaitUntil([&] { return favorites.get_mapped(); }, std::chrono::seconds(5));
    return favorites;
  }
  std::string WorkFile() { return home.Read("work/favorites.fav"); }
};

// Makes the window the active one, as the window system does when it is clicked.
void Activate(Gtk::Window& window) {
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  event->focus_change.in = TRUE;
  event->focus_change.send_event = TRUE;
  gdk_event_set_device(
      event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// A mouse button event over the middle of a row of the list, delivered as X would.
void PressOverRow(frmFavorites& favorites, int row, GdkEventType type, guint button) {
  Gtk::TreeModel::Path path;
  path.push_back(row);
  Gdk::Rectangle area;
  favorites.lstFavorites.get_background_area(path, *favorites.lstFavorites.get_column(0), area);
  GdkEvent* event = gdk_event_new(type);
  event->button.window = GDK_WINDOW(g_object_ref(favorites.lstFavorites.get_bin_window()->gobj()));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = area.get_x() + 10;
  event->button.y = area.get_y() + area.get_height() / 2.0;
  event->button.button = button;
  gdk_event_set_device(
      event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// The list's menu pops up at a right press over a row, which keeps the selection.
std::vector<std::function<void(frmFavorites&)>> FavoritesWindowTest::RemoveWays() {
  return {[this](frmFavorites& favorites) { Click(favorites.cmdRemove); },
          [](frmFavorites& favorites) {
            PressOverRow(favorites, 0, GDK_BUTTON_PRESS, GDK_BUTTON_SECONDARY);
            ASSERT_TRUE(WaitUntil([&] { return favorites.mnuMain.get_visible(); },
                                  std::chrono::seconds(5)));
            favorites.mnuMainRemove.activate();
            favorites.mnuMain.popdown();
          }};
}

TEST_F(FavoritesWindowTest, LooksAsDesigned) {
  frmFavorites& favorites = OpenWith("a\r\nb\r\n");
  EXPECT_EQ(favorites.get_title(), "Nimbrel - Favorites");
  EXPECT_FALSE(favorites.get_resizable());
  EXPECT_EQ(favorites.get_type_hint(), Gdk::WINDOW_TYPE_HINT_DIALOG);
  EXPECT_EQ(favorites.property_window_position().get_value(), Gtk::WIN_POS_NONE);
  EXPECT_FALSE(favorites.get_icon_list().empty());
  EXPECT_EQ(ClientWidthOf(favorites), 4680);
  EXPECT_EQ(ClientHeightOf(favorites), 3180);
  EXPECT_EQ(favorites.txtLink.get_text(), "http://");
  EXPECT_EQ(favorites.lblNumber.get_text(), "");
  EXPECT_EQ(favorites.lblNumber.get_xalign(), 1.0f);
  EXPECT_FALSE(favorites.lstFavorites.get_headers_visible());
  EXPECT_EQ(favorites.lstFavorites.get_selection()->get_mode(), Gtk::SELECTION_SINGLE);

  struct Expect {
    Gtk::Widget& widget;
    std::string text;
    Rect place;
  };
  const Expect expected[] = {
      {*favorites.lstFavorites.get_parent(), "", {120, 120, 4455, 2010}},
      {favorites.txtLink, "", {120, 2160, 2655, 285}},
      {favorites.cmdAddSite, "Add Current Site", {2880, 2160, 1695, 285}},
      {favorites.cmdAdd, "Add", {120, 2520, 975, 255}},
      {favorites.cmdRemove, "Remove", {1200, 2520, 975, 255}},
      {favorites.lblNumberOfFavs, "Number of Favorites:", {2280, 2520, 1575, 255}},
      {favorites.lblNumber, "", {3840, 2520, 735, 255}},
      {favorites.Command1, "Clear All", {120, 2880, 975, 255}},
      {favorites.Command2, "Ok", {3600, 2880, 975, 255}},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.text);
    if (auto* button = dynamic_cast<Gtk::Button*>(&e.widget)) {
      EXPECT_EQ(button->get_label(), e.text);
    } else if (auto* label = dynamic_cast<Gtk::Label*>(&e.widget)) {
      EXPECT_EQ(label->get_text(), e.text);
    }
    const Rect got = PlaceOf(e.widget);
    EXPECT_EQ(got.left, e.place.left);
    EXPECT_EQ(got.top, e.place.top);
    EXPECT_NEAR(got.width, e.place.width, 15);
    EXPECT_NEAR(got.height, e.place.height, 15);
    // The control really gets its designed size: nothing in it asks for more.
    EXPECT_NEAR(e.widget.get_allocated_width() * 15, e.place.width, 15);
    EXPECT_NEAR(e.widget.get_allocated_height() * 15, e.place.height, 15);
  }

  // The pop-up menu belongs to the list: Remove first, then the bookmarks file's two items.
  EXPECT_EQ(favorites.mnuMain.get_attach_widget(), &favorites.lstFavorites);
  ASSERT_EQ(favorites.mnuMain.get_children().size(), 3u);
  EXPECT_EQ(favorites.mnuMain.get_children()[0], &favorites.mnuMainRemove);
  EXPECT_EQ(favorites.mnuMainRemove.get_label(), "Remove");
  EXPECT_EQ(favorites.mnuMain.get_children()[1], &favorites.mnuMainImport);
  EXPECT_EQ(favorites.mnuMainImport.get_label(), "Import Bookmarks…");
  EXPECT_EQ(favorites.mnuMain.get_children()[2], &favorites.mnuMainExport);
  EXPECT_EQ(favorites.mnuMainExport.get_label(), "Export Bookmarks…");
  EXPECT_FALSE(favorites.mnuMain.get_visible());

  EXPECT_TRUE(favorites.Timer1.Enabled());
  EXPECT_EQ(favorites.Timer1.Interval(), 500u);
}

TEST_F(FavoritesWindowTest, FocusStartsOnTheListAndTabFollowsTheDesignedOrder) {
  frmFavorites& favorites = OpenWith("a\r\nb\r\n");
  Activate(favorites);
  RunPending();
  EXPECT_EQ(favorites.get_focus(), &favorites.lstFavorites);
  EXPECT_TRUE(favorites.lstFavorites.is_focus());
  // Taking the focus selects nothing.
  EXPECT_EQ(favorites.ListIndex(), -1);

  const std::vector<Gtk::Widget*> order = {
      &favorites.cmdAdd,   &favorites.txtLink,  &favorites.cmdAddSite,  &favorites.cmdRemove,
      &favorites.Command1, &favorites.Command2, &favorites.lstFavorites};
  for (Gtk::Widget* next : order) {
    favorites.child_focus(Gtk::DIR_TAB_FORWARD);
    EXPECT_EQ(favorites.get_focus(), next) << next->get_name();
  }
  favorites.child_focus(Gtk::DIR_TAB_BACKWARD);
  EXPECT_EQ(favorites.get_focus(), &favorites.Command2);
  EXPECT_EQ(favorites.ListIndex(), -1);
}

TEST_F(FavoritesWindowTest, FirstUseWithoutAFileCreatesItAndSeedsTheList) {
  Start();
  ASSERT_FALSE(home.Exists("work/favorites.fav"));
  frmFavorites& favorites = Open(*main);
  EXPECT_EQ(WorkFile(), "\r\n");
  EXPECT_THAT(favorites.Entries(), ElementsAre(kSeed));
  EXPECT_EQ(favorites.get_title(), "Nimbrel - Favorites");
  // The timer's tick counts the list.
  EXPECT_TRUE(WaitUntil([&] { return favorites.get_title() == "Nimbrel-1"; }));
  EXPECT_EQ(favorites.lblNumber.get_text(), "1");
  Click(favorites.Command2);
  EXPECT_FALSE(app->FavoritesLoaded());
  EXPECT_EQ(WorkFile(), kSeed + "\r\n");
  EXPECT_THAT(messages.shown(), IsEmpty());
  // The application folder's file is another list: it was neither made nor read.
  EXPECT_FALSE(home.Exists("app/favorites.fav"));
}

TEST_F(FavoritesWindowTest, LoadsTheWorkingFolderFileAndCountsAfterATick) {
  struct Case {
    std::string file;
    std::vector<std::string> entries;
    std::string caption;
  };
  const std::vector<Case> cases = {
      {"", {}, "Nimbrel-0"},
      {"\r\n", {}, "Nimbrel-0"},
      {"a\r\nb\r\nc\r\n", {"a", "b", "c"}, "Nimbrel-3"},
      {"a\r\n\r\nb\r\n", {"a"}, "Nimbrel-1"},  // an empty line ends the list
      {"one, two\r\n \"three\"", {"one, two", " \"three\""}, "Nimbrel-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    home.Write("app/favorites.fav", "not this one\r\n");
    frmFavorites& favorites = OpenWith(c.file);
    EXPECT_THAT(favorites.Entries(), ElementsAreArray(c.entries));
    EXPECT_EQ(favorites.get_title(), "Nimbrel - Favorites");
    EXPECT_TRUE(WaitUntil([&] { return favorites.get_title() == c.caption; }))
        << favorites.get_title();
    app.reset();
    RunPending();
  }
}

TEST_F(FavoritesWindowTest, TheTimerCountsByItself) {
  frmFavorites& favorites = OpenWith("a\r\nb\r\n");
  EXPECT_TRUE(
      WaitUntil([&] { return favorites.get_title() == "Nimbrel-2"; }, std::chrono::seconds(5)));
  Click(favorites.cmdAdd);
  EXPECT_TRUE(
      WaitUntil([&] { return favorites.get_title() == "Nimbrel-3"; }, std::chrono::seconds(5)));
  EXPECT_EQ(favorites.lblNumber.get_text(), "3");
}

TEST_F(FavoritesWindowTest, AddTakesTheBoxAndAddCurrentSiteTheAddressBox) {
  frmFavorites& favorites = OpenWith("a\r\n");
  Click(favorites.cmdAdd);
  Click(favorites.cmdAdd);
  EXPECT_EQ(favorites.txtLink.get_text(), "http://");
  favorites.txtLink.set_text("");
  Click(favorites.cmdAdd);
  // Typed, never visited: the address box's text is what is added.
  main->Combo1.set_text("typed.example/page");
  const auto navigations = EngineOf(*main).Navigations();
  Click(favorites.cmdAddSite);
  EXPECT_THAT(favorites.Entries(),
              ElementsAre("a", "http://", "http://", "", "typed.example/page"));
  EXPECT_EQ(EngineOf(*main).Navigations(), navigations);
  EXPECT_TRUE(WaitUntil([&] { return favorites.get_title() == "Nimbrel-5"; }))
      << favorites.get_title();
  // An empty entry is not written: it would end the list when the file is read again.
  Click(favorites.Command2);
  EXPECT_EQ(WorkFile(), "a\r\nhttp://\r\nhttp://\r\ntyped.example/page\r\n");
}

TEST_F(FavoritesWindowTest, RemoveWithNothingSelectedExplainsAndChangesNothing) {
  frmFavorites& favorites = OpenWith("a\r\nb\r\n");
  Activate(favorites);
  RunPending();
  for (const auto& remove : RemoveWays()) {
    messages = ScriptedMessageBox();
    remove(favorites);
    ASSERT_EQ(messages.shown().size(), 1u);
    const auto& shown = messages.shown()[0];
    EXPECT_EQ(shown.text, "Please select a site to remove in the List and then select Remove");
    EXPECT_EQ(shown.title, "Error In Removing Site");
    EXPECT_EQ(shown.buttons, Buttons::OK);
    EXPECT_EQ(shown.icon, Icon::None);
    EXPECT_THAT(favorites.Entries(), ElementsAre("a", "b"));
  }
}

TEST_F(FavoritesWindowTest, RemoveTakesOutTheSelectedEntry) {
  for (const auto& remove : RemoveWays()) {
    frmFavorites& favorites = OpenWith("a\r\nb\r\nc\r\n");
    Activate(favorites);
    RunPending();
    favorites.SetListIndex(1);
    remove(favorites);
    EXPECT_THAT(favorites.Entries(), ElementsAre("a", "c"));
    EXPECT_THAT(messages.shown(), IsEmpty());
    app.reset();
    RunPending();
  }
}

TEST_F(FavoritesWindowTest, RightPressPopsUpTheMenuAndKeepsTheSelection) {
  frmFavorites& favorites = OpenWith("a\r\nb\r\nc\r\n");
  Activate(favorites);
  RunPending();
  // A left press over row 2 selects it: the events reach the rows they aim at.
  PressOverRow(favorites, 2, GDK_BUTTON_PRESS, GDK_BUTTON_PRIMARY);
  PressOverRow(favorites, 2, GDK_BUTTON_RELEASE, GDK_BUTTON_PRIMARY);
  ASSERT_EQ(favorites.ListIndex(), 2);

  favorites.SetListIndex(0);
  PressOverRow(favorites, 1, GDK_BUTTON_PRESS, GDK_BUTTON_SECONDARY);
  EXPECT_TRUE(WaitUntil([&] { return favorites.mnuMain.get_visible(); }, std::chrono::seconds(5)));
  EXPECT_EQ(favorites.ListIndex(), 0);
  favorites.mnuMainRemove.activate();
  favorites.mnuMain.popdown();
  EXPECT_THAT(favorites.Entries(), ElementsAre("b", "c"));
}

TEST_F(FavoritesWindowTest, ClearAllEmptiesTheApplicationFolderFileAtOnce) {
  home.Write("app/favorites.fav", "x\r\ny\r\n");
  frmFavorites& favorites = OpenWith("a\r\nb\r\n");
  Click(favorites.Command1);
  EXPECT_THAT(favorites.Entries(), IsEmpty());
  EXPECT_EQ(home.Read("app/favorites.fav"), "");
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_EQ(messages.shown()[0].text, "Favorites Cleared!");
  EXPECT_EQ(messages.shown()[0].icon, Icon::Information);
  EXPECT_EQ(messages.shown()[0].title, "Nimbrel");
  // The working folder's file changes only when the window is unloaded.
  EXPECT_EQ(WorkFile(), "a\r\nb\r\n");
  favorites.txtLink.set_text("added after");
  Click(favorites.cmdAdd);
  Click(favorites.Command2);
  EXPECT_EQ(WorkFile(), "added after\r\n");
  EXPECT_EQ(home.Read("app/favorites.fav"), "");
}

TEST_F(FavoritesWindowTest, ClearAllThatCannotReplaceTheFileSaysWhyAndStillEmptiesTheList) {
  std::filesystem::create_directories(home / "app/favorites.fav");
  frmFavorites& favorites = OpenWith("a\r\nb\r\n");
  Click(favorites.Command1);
  EXPECT_THAT(favorites.Entries(), IsEmpty());
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_THAT(messages.shown()[0].text, HasSubstr(home / "app/favorites.fav"));
  EXPECT_THAT(messages.shown()[0].text, HasSubstr("directory"));
  EXPECT_EQ(messages.shown()[0].icon, Icon::Error);
  EXPECT_TRUE(std::filesystem::is_directory(home / "app/favorites.fav"));
}

TEST_F(FavoritesWindowTest, DoubleClickSendsTheEntryToTheMainWindowAndHides) {
  frmFavorites& favorites = OpenWith("http://127.0.0.1/one\r\nhttp://127.0.0.1/two\r\n");
  Activate(favorites);
  RunPending();
  // Added while the window is shown: hidden, it keeps the entry unsaved.
  Click(favorites.cmdAdd);
  favorites.SetListIndex(1);
  PressOverRow(favorites, 1, GDK_2BUTTON_PRESS, GDK_BUTTON_PRIMARY);
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/two");
  EXPECT_EQ(EngineOf(*main).Navigations().back(), "http://127.0.0.1/two");
  EXPECT_FALSE(favorites.get_visible());
  ASSERT_TRUE(app->FavoritesLoaded());
  EXPECT_TRUE(favorites.Timer1.Enabled());
  // Nothing was saved; the file changes behind the window's back, and showing the window
  // again does not read it.
  home.Write("work/favorites.fav", "changed\r\n");
  Click(main->Image6);
  EXPECT_TRUE(favorites.get_visible());
  EXPECT_EQ(&app->favorites(), &favorites);
  EXPECT_THAT(favorites.Entries(),
              ElementsAre("http://127.0.0.1/one", "http://127.0.0.1/two", "http://"));
  EXPECT_EQ(WorkFile(), "changed\r\n");
}

TEST_F(FavoritesWindowTest, DoubleClickWithNothingSelectedSendsAnEmptyAddress) {
  frmFavorites& favorites = OpenWith("a\r\n");
  // A double-click over a row selects it first: only the handler meets an empty selection.
  favorites.lstFavorites_DblClick();
  EXPECT_EQ(main->Combo1.get_text(), "");
  EXPECT_EQ(EngineOf(*main).Navigations().back(), "");
  EXPECT_FALSE(favorites.get_visible());
}

TEST_F(FavoritesWindowTest, AnyWindowShowsTheOneWindowWhichWorksWithTheMainWindow) {
  frmFavorites& favorites = OpenWith("http://127.0.0.1/fav\r\n");
  form1& second = app->NewBrowserWindow();
  second.show();
  main->Combo1.set_text("main text");
  second.Combo1.set_text("second text");
  favorites.hide();
  WaitShown(second);
  Click(second.Image6);
  EXPECT_EQ(&app->favorites(), &favorites);
  EXPECT_TRUE(favorites.get_visible());
  WaitShown(favorites);
  Click(favorites.cmdAddSite);
  EXPECT_EQ(favorites.Entries().back(), "main text");
  Activate(favorites);
  RunPending();
  favorites.SetListIndex(0);
  PressOverRow(favorites, 0, GDK_2BUTTON_PRESS, GDK_BUTTON_PRIMARY);
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/fav");
  EXPECT_EQ(EngineOf(*main).Navigations().back(), "http://127.0.0.1/fav");
  EXPECT_EQ(second.Combo1.get_text(), "second text");
  EXPECT_THAT(EngineOf(second).Navigations(), ElementsAre("about:blank"));
}

TEST_F(FavoritesWindowTest, WithTheMainWindowClosedItWorksWithTheFirstRemainingWindow) {
  home.Write("work/favorites.fav", "http://127.0.0.1/fav\r\n");
  Start();
  form1& second = app->NewBrowserWindow();
  form1& third = app->NewBrowserWindow();
  second.show();
  third.show();
  const std::size_t windows_before = app->BrowserWindows().size();
  Close(*main);
  frmFavorites& favorites = Open(third);
  second.Combo1.set_text("second text");
  third.Combo1.set_text("third text");
  Click(favorites.cmdAddSite);
  EXPECT_EQ(favorites.Entries().back(), "second text");
  Activate(favorites);
  RunPending();
  favorites.SetListIndex(0);
  PressOverRow(favorites, 0, GDK_2BUTTON_PRESS, GDK_BUTTON_PRIMARY);
  EXPECT_EQ(EngineOf(second).Navigations().back(), "http://127.0.0.1/fav");
  EXPECT_THAT(EngineOf(third).Navigations(), ElementsAre("about:blank"));
  EXPECT_EQ(app->BrowserWindows().size(), windows_before - 1);
}

TEST_F(FavoritesWindowTest, AFileThatCannotBeReadIsReportedAndTheWindowNotLoaded) {
  std::filesystem::create_directories(home / "work/favorites.fav");
  home.Write("work/favorites.fav/inside", "kept");
  Start();
  WaitShown(*main);
  for (int attempt = 0; attempt < 2; ++attempt) {
    Click(main->Image6);
    EXPECT_FALSE(app->FavoritesLoaded());
  }
  ASSERT_EQ(messages.shown().size(), 2u);
  EXPECT_THAT(messages.shown()[0].text, HasSubstr(home / "work/favorites.fav"));
  EXPECT_EQ(messages.shown()[0].buttons, Buttons::OK);
  EXPECT_EQ(messages.shown()[0].icon, Icon::Error);
  EXPECT_EQ(messages.shown()[0].title, "Nimbrel");
  EXPECT_FALSE(ended);
  EXPECT_TRUE(main->get_visible());
  EXPECT_EQ(home.Read("work/favorites.fav/inside"), "kept");
}

// Presses a button of the window with the keyboard: the focus goes to it, then Space.
void Press(Gtk::Window& window, Gtk::Button& button) {
  button.grab_focus();
  test::PressKey(GTK_WIDGET(window.gobj()), GDK_KEY_space);
  RunPending();
}

// Puts a folder where the working folder's favorites.fav was, so that saving it fails.
void BlockTheFile(TempDir& home) {
  std::filesystem::remove(home / "work/favorites.fav");
  std::filesystem::create_directories(home / "work/favorites.fav");
  home.Write("work/favorites.fav/inside", "kept");
}

TEST_F(FavoritesWindowTest, AFailedSaveAsksAndNoKeepsTheWindowAndItsList) {
  frmFavorites& favorites = OpenWith("a\r\n");
  Press(favorites, favorites.cmdAdd);
  BlockTheFile(home);
  messages.Answer(IDNO);
  Press(favorites, favorites.Command2);

  ASSERT_EQ(messages.shown().size(), 1u);
  const auto& asked = messages.shown()[0];
  EXPECT_THAT(asked.text, HasSubstr(home / "work/favorites.fav"));
  EXPECT_THAT(asked.text, HasSubstr(std::strerror(EISDIR)));
  EXPECT_THAT(asked.text, HasSubstr("Close without saving?"));
  EXPECT_EQ(asked.buttons, Buttons::YesNo);
  EXPECT_EQ(asked.title, "Nimbrel");
  ASSERT_TRUE(app->FavoritesLoaded());
  EXPECT_TRUE(favorites.get_visible());
  EXPECT_THAT(favorites.Entries(), ElementsAre("a", "http://"));
  EXPECT_EQ(home.Read("work/favorites.fav/inside"), "kept");

  // Once the way is clear, Ok saves the list that was kept.
  std::filesystem::remove_all(home / "work/favorites.fav");
  Press(favorites, favorites.Command2);
  EXPECT_FALSE(app->FavoritesLoaded());
  EXPECT_EQ(WorkFile(), "a\r\nhttp://\r\n");
  EXPECT_EQ(messages.shown().size(), 1u);
}

TEST_F(FavoritesWindowTest, AFailedSaveAnsweredYesClosesAndLeavesWhatIsThere) {
  frmFavorites& favorites = OpenWith("a\r\n");
  Press(favorites, favorites.cmdAdd);
  BlockTheFile(home);
  messages.Answer(IDYES);
  Close(favorites);
  EXPECT_FALSE(app->FavoritesLoaded());
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_THAT(messages.shown()[0].text, HasSubstr(home / "work/favorites.fav"));
  EXPECT_EQ(home.Read("work/favorites.fav/inside"), "kept");
  EXPECT_FALSE(ended);
  // No stray temporary file is left beside it.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home / "work"))
    ++files;
  EXPECT_EQ(files, 1u);
}

TEST_F(FavoritesWindowTest, ABrowserWindowClosingWithAFailedSaveAnsweredNoStaysOpen) {
  frmFavorites& favorites = OpenWith("a\r\n");
  Press(favorites, favorites.cmdAdd);
  BlockTheFile(home);
  messages.Answer(IDNO);
  Close(*main);
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_EQ(messages.shown()[0].buttons, Buttons::YesNo);
  ASSERT_EQ(app->BrowserWindows().size(), 1u);
  EXPECT_TRUE(main->get_visible());
  ASSERT_TRUE(app->FavoritesLoaded());
  EXPECT_THAT(favorites.Entries(), ElementsAre("a", "http://"));
  EXPECT_FALSE(ended);

  messages.Answer(IDYES);
  Close(*main);
  EXPECT_FALSE(app->FavoritesLoaded());
  EXPECT_TRUE(app->BrowserWindows().empty());
}

TEST_F(FavoritesWindowTest, EveryWayOfClosingSavesTheList) {
  struct Case {
    const char* name;
    std::function<void(frmFavorites&, form1& second)> close;
  };
  const std::vector<Case> cases = {
      {"Ok", [this](frmFavorites& f, form1&) { Click(f.Command2); }},
      {"close box", [this](frmFavorites& f, form1&) { Close(f); }},
      {"another browser window closed", [this](frmFavorites&, form1& s) { Close(s); }},
      {"the main window closed", [this](frmFavorites&, form1&) { Close(*main); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frmFavorites& favorites = OpenWith("a\r\n");
    form1& second = app->NewBrowserWindow();
    second.show();
    RunPending();
    favorites.txtLink.set_text("added");
    Click(favorites.cmdAdd);
    c.close(favorites, second);
    RunPending();
    EXPECT_FALSE(app->FavoritesLoaded());
    EXPECT_EQ(WorkFile(), "a\r\nadded\r\n");
    EXPECT_FALSE(ended);
    app.reset();
    RunPending();
  }
}

TEST_F(FavoritesWindowTest, EntriesThatAreNotUtf8AreSavedBackByteForByte) {
  const std::string file = "caf\xe9\r\n\xff\xfe raw\r\nplain\r\n";
  frmFavorites& favorites = OpenWith(file);
  EXPECT_THAT(favorites.Entries(), ElementsAre("caf\xe9", "\xff\xfe raw", "plain"));
  // The list shows what it can; the bytes stay as they are.
  Glib::ustring shown;
  favorites.lstFavorites.get_model()->children()[0].get_value(1, shown);
  EXPECT_EQ(shown, "caf\xEF\xBF\xBD");
  favorites.SetListIndex(1);
  Click(favorites.cmdAdd);
  Click(favorites.Command2);
  EXPECT_EQ(WorkFile(), file + "http://\r\n");
}

TEST_F(FavoritesWindowTest, EntriesKeepEveryByteNulIncluded) {
  const char bytes[] = "http://a/\0hidden\r\nhttp://b/\r\n\0x\r\n";
  const std::string file(bytes, sizeof bytes - 1);
  frmFavorites& favorites = OpenWith(file);
  EXPECT_THAT(favorites.Entries(), ElementsAre(std::string("http://a/\0hidden", 16), "http://b/",
                                               std::string("\0x", 2)));
  // The list shows the NUL as a mark of its own, not the end of the text.
  Glib::ustring shown;
  favorites.lstFavorites.get_model()->children()[0].get_value(1, shown);
  EXPECT_EQ(shown, "http://a/\xEF\xBF\xBDhidden");
  Press(favorites, favorites.cmdAdd);
  Press(favorites, favorites.Command2);
  EXPECT_FALSE(app->FavoritesLoaded());
  EXPECT_EQ(WorkFile(), file + "http://\r\n");
}

TEST_F(FavoritesWindowTest, APipeOrADeviceIsRefusedWithItsReason) {
  for (const char* kind : {"pipe", "device"}) {
    SCOPED_TRACE(kind);
    std::filesystem::remove(home / "work/favorites.fav");
    std::optional<FifoWatchdog> fifo;
    if (std::string(kind) == "pipe")
      fifo.emplace(std::vector<std::string>{home / "work/favorites.fav"});
    else
      std::filesystem::create_symlink("/dev/zero", home / "work/favorites.fav");
    Start();
    WaitShown(*main);
    const std::size_t before = messages.shown().size();
    Click(main->Image6);
    RunPending();
    EXPECT_FALSE(app->FavoritesLoaded());
    if (fifo) {
      EXPECT_FALSE(fifo->rescued()) << "the window waited on the pipe";
      EXPECT_TRUE(std::filesystem::is_fifo(home / "work/favorites.fav"));
    }
    ASSERT_EQ(messages.shown().size(), before + 1);
    EXPECT_THAT(messages.shown().back().text, HasSubstr(home / "work/favorites.fav"));
    EXPECT_THAT(messages.shown().back().text, HasSubstr("not a regular file"));
    app.reset();
    RunPending();
  }
  // Too big a file says so.
  std::filesystem::remove(home / "work/favorites.fav");
  home.Write("work/favorites.fav", "http://a/\r\n");
  std::filesystem::resize_file(home / "work/favorites.fav", (std::uintmax_t{64} << 20) + 1);
  Start();
  WaitShown(*main);
  const std::size_t before = messages.shown().size();
  Click(main->Image6);
  EXPECT_FALSE(app->FavoritesLoaded());
  ASSERT_EQ(messages.shown().size(), before + 1);
  EXPECT_THAT(messages.shown().back().text, HasSubstr("larger than 64 MiB"));
}

TEST_F(FavoritesWindowTest, ALinkedFileStaysALink) {
  std::filesystem::create_directories(home / "kept");
  home.Write("kept/real.fav", "a\r\n");
  std::filesystem::create_symlink("../kept/real.fav", home / "work/favorites.fav");
  Start();
  frmFavorites& favorites = Open(*main);
  EXPECT_THAT(favorites.Entries(), ElementsAre("a"));
  Press(favorites, favorites.cmdAdd);
  Press(favorites, favorites.Command2);
  EXPECT_TRUE(std::filesystem::is_symlink(home / "work/favorites.fav"));
  EXPECT_EQ(home.Read("kept/real.fav"), "a\r\nhttp://\r\n");
}

}  // namespace
}  // namespace nimbrel::test

namespace nimbrel::test {
namespace {

// A bookmarks file as another browser exports it: a toolbar folder with a folder inside, a
// separator, a bookmarklet and a smart folder's place: query, and a link the list already has.
const char kOtherBrowsersBookmarks[] = R"html(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file.
     It will be read and overwritten.
     DO NOT EDIT! -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><H3 ADD_DATE="1700000001" PERSONAL_TOOLBAR_FOLDER="true">Bookmarks bar</H3>
    <DL><p>
        <DT><A HREF="https://www.debian.org/" ADD_DATE="1700000002">Debian</A>
        <DT><A HREF="https://news.example.com/?a=1&amp;b=2" ADD_DATE="1700000003">News</A>
        <DT><H3>Work</H3>
        <DL><p>
            <DT><A HREF="javascript:alert(1)">Bookmarklet</A>
            <DT><a href='https://wiki.example.org/Main_Page'>Wiki</a>
        </DL><p>
        <HR>
    </DL><p>
    <DT><A HREF="place:sort=8&amp;maxResults=10">Most Visited</A>
    <DT><A HREF="https://mail.example.net/">Mail</A>
</DL><p>
)html";

std::string ChosenFile(GtkFileChooser* chooser) {
  gchar* name = gtk_file_chooser_get_filename(chooser);
  std::string chosen = name ? name : "";
  g_free(name);
  return chosen;
}

bool IsFileChooser(GtkWindow* window) {
  return GTK_IS_FILE_CHOOSER_DIALOG(window);
}

class BookmarksMenuTest : public FavoritesWindowTest {
 protected:
  // Opens the list's menu with a right press over the first row, as the mouse does, and
  // chooses `item` from it with the keyboard.
  void ChooseFromTheListMenu(frmFavorites& favorites, const std::string& item) {
    Activate(favorites);
    RunPending();
    PressOverRow(favorites, 0, GDK_BUTTON_PRESS, GDK_BUTTON_SECONDARY);
    ASSERT_TRUE(WaitUntil([] { return ShownMenu() != nullptr; }, std::chrono::seconds(5)));
    GtkMenuItem* wanted = FindMenuItem(ShownMenu(), item);
    ASSERT_NE(wanted, nullptr) << MenuTexts(ShownMenu());
    ASSERT_TRUE(ChooseMenuItem(ShownMenu(), wanted));
    RunPending();
  }
  // Answers the next file chooser with `path`, or cancels it when `path` is empty; `dialog`
  // receives the chooser's title and whether it confirms replacing a file.
  std::unique_ptr<WindowWatch> AnswerChooser(const std::string& path) {
    return std::make_unique<WindowWatch>(IsFileChooser, [this, path](GtkWindow* dialog) {
      chooser_title = gtk_window_get_title(dialog);
      GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
      asks_before_replacing = gtk_file_chooser_get_do_overwrite_confirmation(chooser);
      if (path.empty()) {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return;
      }
      if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
        const std::filesystem::path chosen(path);
        gtk_file_chooser_set_current_folder(chooser, chosen.parent_path().c_str());
        gtk_file_chooser_set_current_name(chooser, chosen.filename().c_str());
      } else {
        gtk_file_chooser_select_filename(chooser, path.c_str());
      }
      // The chooser takes a folder in asynchronously.
      WaitUntil([&] { return ChosenFile(chooser) == path; }, std::chrono::seconds(10));
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    });
  }
  std::string chooser_title;
  bool asks_before_replacing = false;
};

TEST_F(BookmarksMenuTest, TheListMenuKeepsRemoveAndOffersImportAndExport) {
  frmFavorites& favorites = OpenWith("a\r\n");
  Activate(favorites);
  RunPending();
  PressOverRow(favorites, 0, GDK_BUTTON_PRESS, GDK_BUTTON_SECONDARY);
  ASSERT_TRUE(WaitUntil([] { return ShownMenu() != nullptr; }, std::chrono::seconds(5)));
  EXPECT_EQ(MenuTexts(ShownMenu()), "[Remove] [Import Bookmarks…] [Export Bookmarks…]");
  PressKey(favorites, GDK_KEY_Escape);
  ASSERT_TRUE(WaitUntil([] { return ShownMenu() == nullptr; }, std::chrono::seconds(5)));
  // The Menu key and Shift+F10 open the same menu from the keyboard.
  for (const auto& [key, modifiers] : {std::pair<guint, guint>{GDK_KEY_Menu, 0},
                                       std::pair<guint, guint>{GDK_KEY_F10, GDK_SHIFT_MASK}}) {
    favorites.lstFavorites.grab_focus();
    test::PressKey(GTK_WIDGET(favorites.gobj()), key, modifiers);
    RunPending();
    ASSERT_TRUE(WaitUntil([] { return ShownMenu() != nullptr; }, std::chrono::seconds(5)))
        << "key " << key;
    EXPECT_EQ(ShownMenu(), favorites.mnuMain.gobj());
    PressKey(favorites, GDK_KEY_Escape);
    ASSERT_TRUE(WaitUntil([] { return ShownMenu() == nullptr; }, std::chrono::seconds(5)));
  }
}

TEST_F(BookmarksMenuTest, ImportAddsTheLinksNotInTheListInTheFilesOrder) {
  home.Write("other-browser.html", kOtherBrowsersBookmarks);
  frmFavorites& favorites = OpenWith("first\r\nhttps://www.debian.org/\r\n");
  const auto chooser = AnswerChooser(home / "other-browser.html");
  ChooseFromTheListMenu(favorites, "Import Bookmarks…");
  EXPECT_EQ(chooser_title, "Import Bookmarks");
  EXPECT_THAT(favorites.Entries(),
              ElementsAre("first", "https://www.debian.org/", "https://news.example.com/?a=1&b=2",
                          "https://wiki.example.org/Main_Page", "https://mail.example.net/"));
  ASSERT_THAT(messages.shown(), ::testing::SizeIs(1));
  EXPECT_EQ(messages.shown()[0].text, "3 favorites added.");
  EXPECT_EQ(messages.shown()[0].icon, Icon::Information);
  // Imported favorites reach the file as the others do.
  Click(favorites.Command2);
  EXPECT_EQ(WorkFile(),
            "first\r\nhttps://www.debian.org/\r\nhttps://news.example.com/?a=1&b=2\r\n"
            "https://wiki.example.org/Main_Page\r\nhttps://mail.example.net/\r\n");
}

TEST_F(BookmarksMenuTest, AForeignOrDamagedFileSaysWhyAndChangesNothing) {
  home.Write("notes.html", "<!DOCTYPE html><a href=\"https://a.example/\">a</a>");
  home.Write("cut.html", "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><DT><A HREF=\"https://a.ex");
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {"notes.html", "it is not a bookmarks file"},
      {"cut.html", "it is damaged (it ends inside a tag)"},
  };
  frmFavorites& favorites = OpenWith("a\r\nb\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::size_t before = messages.shown().size();
    const auto chooser = AnswerChooser(home / c.file);
    ChooseFromTheListMenu(favorites, "Import Bookmarks…");
    EXPECT_THAT(favorites.Entries(), ElementsAre("a", "b"));
    ASSERT_EQ(messages.shown().size(), before + 1);
    EXPECT_EQ(messages.shown().back().text, "Cannot import bookmarks from \"" + home / c.file +
                                                 "\": " + c.reason +
                                                 ". The favorites are unchanged.");
    EXPECT_EQ(messages.shown().back().icon, Icon::Error);
  }
}

TEST_F(BookmarksMenuTest, ExportWritesEveryFavoriteAndReadsBack) {
  frmFavorites& favorites = OpenWith("https://www.debian.org/\r\nhttps://a.example/?x=1&y=<2>\r\n");
  const std::string path = home / "exported.html";
  {
    const auto chooser = AnswerChooser(path);
    ChooseFromTheListMenu(favorites, "Export Bookmarks…");
  }
  EXPECT_EQ(chooser_title, "Export Bookmarks");
  EXPECT_TRUE(asks_before_replacing);
  ASSERT_TRUE(home.Exists("exported.html"));
  EXPECT_TRUE(messages.shown().empty());
  const std::string html = home.Read("exported.html");
  EXPECT_EQ(html.rfind("<!DOCTYPE NETSCAPE-Bookmark-file-1>", 0), 0u);

  // Read back into the list that holds them all: nothing is added twice.
  {
    const auto chooser = AnswerChooser(path);
    ChooseFromTheListMenu(favorites, "Import Bookmarks…");
  }
  EXPECT_EQ(favorites.ListCount(), 2);
  ASSERT_THAT(messages.shown(), ::testing::SizeIs(1));
  EXPECT_EQ(messages.shown()[0].text, "No new favorites in \"" + path + "\".");

  // Read back by the window's own import into an empty list: the same favorites, in order.
  Click(favorites.Command1);  // Clear All
  ASSERT_EQ(favorites.ListCount(), 0);
  {
    const auto chooser = AnswerChooser(path);
    ChooseFromTheListMenu(favorites, "Import Bookmarks…");
  }
  EXPECT_THAT(favorites.Entries(),
              ElementsAre("https://www.debian.org/", "https://a.example/?x=1&y=<2>"));
}

TEST_F(BookmarksMenuTest, ACancelledChooserChangesNothing) {
  frmFavorites& favorites = OpenWith("a\r\n");
  for (const std::string item : {"Import Bookmarks…", "Export Bookmarks…"}) {
    SCOPED_TRACE(item);
    const auto chooser = AnswerChooser("");
    ChooseFromTheListMenu(favorites, item);
    EXPECT_THAT(favorites.Entries(), ElementsAre("a"));
    EXPECT_TRUE(messages.shown().empty());
  }
  EXPECT_FALSE(home.Exists("bookmarks.html"));
}

TEST_F(BookmarksMenuTest, AnExportThatCannotBeWrittenSaysWhyAndLeavesTheFileWhole) {
  frmFavorites& favorites = OpenWith("https://a.example/\r\n");
  // A folder where no file can be made, not even by root.
  const std::string path = "/proc/exported.html";
  const auto chooser = AnswerChooser(path);
  ChooseFromTheListMenu(favorites, "Export Bookmarks…");
  ASSERT_THAT(messages.shown(), ::testing::SizeIs(1));
  EXPECT_THAT(messages.shown()[0].text, HasSubstr("Cannot save \"" + path + "\""));
  EXPECT_EQ(messages.shown()[0].icon, Icon::Error);
}

}  // namespace
}  // namespace nimbrel::test
