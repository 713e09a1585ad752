// Every command of a browser window by keyboard alone: Tab reaches every control that acts, in
// order, each showing the focus; Space and Enter click the focused one; and every command has a
// key. And what assistive technologies hear as the window changes.
#include <atk/atk.h>
#include <cairomm/surface.h>

#include "browser/engine/rules/download_list.h"
#include "favorites/frmFavorites.h"
#include "help/frmhelp.h"
#include "settings/frmSettings.h"
#include "support/browser_fixture.h"
#include "support/input.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;

constexpr guint kCtrl = GDK_CONTROL_MASK;
constexpr guint kShift = GDK_SHIFT_MASK;

class KeyboardReachTest : public BrowserTest {
 protected:
  // Starts the application, its main window shown. The fake page takes the focus as a real one
  // does (a label does once it is selectable), and uses no key.
  void StartShown() {
    Start();
    Gtk::Widget& page = main->WebBrowser1.widget();
    ASSERT_NE(dynamic_cast<Gtk::Label*>(&page), nullptr);
    static_cast<Gtk::Label&>(page).set_selectable(true);
    WaitActive(*main);
  }
  void Key(guint keyval, guint modifiers = 0, form1* window = nullptr) {
    test::PressKey(GTK_WIDGET((window != nullptr ? window : main)->gobj()), keyval, modifiers);
    RunPending();
  }
  // Every Tab stop after the address box, in order.
  std::vector<Gtk::Widget*> StopsAfterTheAddressBox() {
    form1& w = *main;
    return {&w.Label2,  w.cmbsearch.get_entry(),
            &w.Label3,  &w.Label4,
            &w.Image7,  &w.Image5,
            &w.Image4,  &w.Image1,
            &w.Image3,  &w.Image2,
            &w.Image6,  &w.Image8,
            &w.Image9,  &w.Image10,
            &w.Image11, &w.Image12,
            &w.Image13, &w.Image20,
            &w.Image14, &w.Image18,
            &w.Image19, &w.WebBrowser1.widget()};
  }
  std::string NameOf(Gtk::Widget* widget) {
    if (widget == nullptr) return "(none)";
    const std::string tooltip = widget->get_tooltip_text();
    return tooltip.empty() ? G_OBJECT_TYPE_NAME(widget->gobj()) : tooltip;
  }
  // The widget as it is drawn now, pixel for pixel.
  std::vector<unsigned char> Pixels(Gtk::Widget& widget) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width(),
                                               widget.get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(widget.gobj(), cr->cobj());
    surface->flush();
    const unsigned char* data = surface->get_data();
    return {data, data + surface->get_stride() * surface->get_height()};
  }
};

TEST_F(KeyboardReachTest, TabWalksEveryControlThatActsInOrderAndStartsOver) {
  StartShown();
  const std::vector<Gtk::Widget*> stops = StopsAfterTheAddressBox();
  main->Combo1.grab_focus();
  for (Gtk::Widget* stop : stops) {
    Key(GDK_KEY_Tab);
    EXPECT_EQ(main->get_focus(), stop) << "expected " << NameOf(stop) << ", focus on "
                                       << NameOf(main->get_focus());
  }
  // A page keeps Tab for its own links and fields; past its last one, the engine hands the
  // focus on to the window, as WebKit does.
  ASSERT_TRUE(main->WebBrowser1.widget().has_focus());
  main->child_focus(Gtk::DIR_TAB_FORWARD);
  EXPECT_EQ(main->get_focus(), &main->Combo1) << "after the page: the address box again";

  // Shift+Tab walks back: into the page, out of it before its first link, and on.
  main->Combo1.grab_focus();
  Key(GDK_KEY_ISO_Left_Tab, kShift);
  ASSERT_TRUE(main->WebBrowser1.widget().has_focus());
  main->child_focus(Gtk::DIR_TAB_BACKWARD);
  for (auto stop = stops.rbegin() + 1; stop != stops.rend(); ++stop) {
    EXPECT_EQ(main->get_focus(), *stop) << "expected " << NameOf(*stop) << ", focus on "
                                        << NameOf(main->get_focus());
    Key(GDK_KEY_ISO_Left_Tab, kShift);
  }
  EXPECT_EQ(main->get_focus(), &main->Combo1);

  // A control shown later becomes a stop where it lies; hidden, it is none. The quick list, the
  // hidden buttons and the check box never are.
  for (Gtk::Widget* never : std::initializer_list<Gtk::Widget*>{
           &main->Combo2, &main->cmdgo, &main->cmdsearch, &main->popups, &main->Image15,
           &main->Image16, &main->Image17, &main->Label5, &main->lblStatus})
    EXPECT_FALSE(never->get_can_focus() && never->get_visible()) << NameOf(never);
  main->Image9.hide();
  main->Image8.grab_focus();
  Key(GDK_KEY_Tab);
  EXPECT_EQ(main->get_focus(), &main->Image10) << "the hidden Save picture is passed over";
}

TEST_F(KeyboardReachTest, TheFocusShowsInsideAControlAndMovesNothing) {
  StartShown();
  for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{
           &main->Image7, &main->Image20, &main->Label2, &main->Label4, &main->Image18}) {
    main->Combo1.grab_focus();
    RunPending();
    const Gtk::Allocation before = control->get_allocation();
    const auto unfocused = Pixels(*control);
    while (main->get_focus() != control) {
      Key(GDK_KEY_Tab);
      ASSERT_NE(main->get_focus(), &main->Combo1) << NameOf(control) << " is no stop";
    }
    EXPECT_TRUE(control->has_visible_focus()) << NameOf(control);
    EXPECT_NE(Pixels(*control), unfocused) << NameOf(control) << " looks as without the focus";
    const Gtk::Allocation after = control->get_allocation();
    EXPECT_EQ(std::make_tuple(after.get_x(), after.get_y(), after.get_width(), after.get_height()),
              std::make_tuple(before.get_x(), before.get_y(), before.get_width(),
                              before.get_height()))
        << NameOf(control);
  }
}

TEST_F(KeyboardReachTest, SpaceAndEnterOnAFocusedControlClickIt) {
  StartShown();
  // New Window, reached from the address box with Tab.
  const auto focus_new_window = [&] {
    main->present();
    main->Combo1.grab_focus();
    while (main->get_focus() != &main->Image7) Key(GDK_KEY_Tab);
  };
  focus_new_window();
  Key(GDK_KEY_space);
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  EXPECT_THAT(EngineOf(*app->BrowserWindows()[1]).Navigations(), ElementsAre("about:blank"));
  focus_new_window();
  Key(GDK_KEY_Return);
  EXPECT_EQ(app->BrowserWindows().size(), 3u);
  focus_new_window();
  Key(GDK_KEY_KP_Enter);
  EXPECT_EQ(app->BrowserWindows().size(), 4u);
  main->present();

  // The same handlers as a click, with the same message boxes; Enter never reaches the
  // window's default command.
  FakeEngine& engine = EngineOf(*main);
  main->Combo1.set_text("typed");
  const struct {
    Gtk::Widget& control;
    guint key;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
  } cases[] = {
      {main->Label2, GDK_KEY_Return, {"Navigate:typed"}, {}},
      {main->Label2, GDK_KEY_space, {"Navigate:typed"}, {}},
      {main->Image5, GDK_KEY_space, {"GoBack"}, {}},
      {main->Image9, GDK_KEY_Return, {"ExecWB:4,2"}, {}},
      {main->Image8, GDK_KEY_Return, {}, {"Clear the history of visited pages?"}},
      {main->Image10, GDK_KEY_space, {}, {"Popups will be blocked"}},
      {main->Image10, GDK_KEY_Return, {}, {"Popups Allowed"}},
      {main->Image19, GDK_KEY_Return, {"Navigate:" + kPromotionalPage2}, {}},
      {main->Label4,
       GDK_KEY_space,
       {"Navigate:"},
       {"Are you sure you want to delete your favorites?", "Favorites Cleared!"}},
  };
  for (const auto& c : cases) {
    c.control.grab_focus();
    ASSERT_EQ(main->get_focus(), &c.control) << NameOf(&c.control);
    engine.calls.clear();
    const auto shown = messages.shown().size();
    Key(c.key);
    EXPECT_EQ(engine.calls, c.calls) << NameOf(&c.control);
    std::vector<std::string> boxes;
    for (auto box = messages.shown().begin() + static_cast<long>(shown);
         box != messages.shown().end(); ++box)
      boxes.push_back(box->text);
    EXPECT_EQ(boxes, c.messages) << NameOf(&c.control);
    EXPECT_EQ(main->get_focus(), &c.control);
  }
  // With a modifier held, Enter and Space are not a click.
  main->Image5.grab_focus();
  engine.calls.clear();
  Key(GDK_KEY_Return, kCtrl);
  Key(GDK_KEY_space, GDK_MOD1_MASK);
  EXPECT_TRUE(engine.calls.empty());
}

TEST_F(KeyboardReachTest, EveryCommandHasAKey) {
  home.Write("work/favorites.fav", "http://kept.example/\r\n");
  StartShown();
  FakeEngine& engine = EngineOf(*main);
  engine.Load("http://127.0.0.1/page", "Page");
  main->Combo1.set_text("typed, not visited");
  const auto shown = [](Gtk::Window& window) { return window.get_visible(); };
  size_t boxes = 0;  // the message boxes shown before the key
  const struct {
    const char* name;
    guint keyval;
    guint modifiers;
    std::function<bool()> done;
  } keys[] = {
      {"Help", GDK_KEY_F1, 0, [&] { return app->HelpLoaded() && shown(app->help()); }},
      {"Save", GDK_KEY_s, kCtrl,
       [&] { return !engine.calls.empty() && engine.calls.back() == "ExecWB:4,2"; }},
      {"Settings", GDK_KEY_comma, kCtrl,
       [&] { return app->SettingsLoaded() && shown(app->settings()); }},
      {"Favorites", GDK_KEY_O, kCtrl | kShift,
       [&] { return app->FavoritesLoaded() && shown(app->favorites()); }},
      {"pop-up switch", GDK_KEY_E, kCtrl | kShift,
       [&] {
         return messages.shown().size() == boxes + 1 &&
                messages.shown().back().text.rfind("Popups", 0) == 0;
       }},
      {"Add to favorites", GDK_KEY_d, kCtrl,
       [&] {
         return main->lblStatus.get_text() == "Added to favorites: http://127.0.0.1/page";
       }},
  };
  // From the address box, the search box, a picture and the page alike (the page here uses no
  // key, so those it may want reach their commands too).
  const std::vector<Gtk::Widget*> places{&main->Combo1, main->cmbsearch.get_entry(), &main->Image7,
                                         &main->WebBrowser1.widget()};
  for (const auto& key : keys) {
    for (Gtk::Widget* place : places) {
      if (app->HelpLoaded()) app->help().hide();
      if (app->SettingsLoaded()) app->settings().hide();
      if (app->FavoritesLoaded()) app->UnloadFavorites();
      main->present();
      boxes = messages.shown().size();
      place->grab_focus();
      engine.calls.clear();
      main->lblStatus.set_text("");
      Key(key.keyval, key.modifiers);
      EXPECT_TRUE(key.done()) << key.name << " from " << NameOf(place);
    }
  }
  // Ctrl+D kept what the file held, and added the page (not the box's text) once each time.
  std::string expected = "http://kept.example/\r\n";
  for (size_t i = 0; i < places.size(); ++i) expected += "http://127.0.0.1/page\r\n";
  EXPECT_EQ(home.Read("work/favorites.fav"), expected);
}

TEST_F(KeyboardReachTest, AddingToFavoritesGoesThroughAnOpenFavoritesWindowAndTellsAFailure) {
  home.Write("work/favorites.fav", "http://one.example/\r\n");
  StartShown();
  FakeEngine& engine = EngineOf(*main);
  engine.Load("http://127.0.0.1/two", "Two");
  // The favorites window's list is saved over the file when it goes: the page joins the list,
  // which is saved at once.
  frmFavorites& favorites = app->favorites();
  Key(GDK_KEY_d, kCtrl);
  EXPECT_THAT(favorites.Entries(), ElementsAre("http://one.example/", "http://127.0.0.1/two"));
  EXPECT_EQ(home.Read("work/favorites.fav"), "http://one.example/\r\nhttp://127.0.0.1/two\r\n");
  ASSERT_TRUE(app->UnloadFavorites());
  EXPECT_EQ(home.Read("work/favorites.fav"), "http://one.example/\r\nhttp://127.0.0.1/two\r\n");

  // A folder in the file's way: the message names the file, and the status tells of no
  // addition.
  std::filesystem::remove(home / "work/favorites.fav");
  std::filesystem::create_directories(home / "work/favorites.fav/inside");
  main->lblStatus.set_text("");
  const auto before = messages.shown().size();
  Key(GDK_KEY_d, kCtrl);
  ASSERT_EQ(messages.shown().size(), before + 1);
  EXPECT_THAT(messages.shown().back().text, ::testing::HasSubstr("favorites.fav"));
  EXPECT_EQ(messages.shown().back().icon, Icon::Error);
  EXPECT_EQ(main->lblStatus.get_text(), "");
  EXPECT_FALSE(ended);
}

// The accessible children of a container, as assistive technologies list them.
std::vector<AtkObject*> Listed(Gtk::Widget& container) {
  AtkObject* parent = gtk_widget_get_accessible(container.gobj());
  std::vector<AtkObject*> children;
  for (int i = 0; i < atk_object_get_n_accessible_children(parent); ++i) {
    AtkObject* child = atk_object_ref_accessible_child(parent, i);
    children.push_back(child);
    g_object_unref(child);
  }
  return children;
}

TEST_F(KeyboardReachTest, AssistiveTechnologiesHearLoadsNotLinksAndReadTheProgress) {
  StartShown();
  FakeEngine& engine = EngineOf(*main);
  AtkObject* status = gtk_widget_get_accessible(GTK_WIDGET(main->lblStatus.gobj()));
  std::vector<std::string> announced;
  g_signal_connect(status, "text-insert",
                   G_CALLBACK(+[](AtkObject*, gint, gint, gchar* text, gpointer heard) {
                     static_cast<std::vector<std::string>*>(heard)->push_back(text);
                   }),
                   &announced);
  engine.StatusTextChange.emit("Loading http://127.0.0.1/…");
  engine.PointerOverLink.emit("http://127.0.0.1/link");
  EXPECT_EQ(main->lblStatus.get_text(), "http://127.0.0.1/link") << "shown all the same";
  engine.PointerOverLink.emit("");
  engine.StatusTextChange.emit("Done");
  main->Combo1.grab_focus();
  Key(GDK_KEY_d, kCtrl);  // nothing shown yet: nothing to add, nothing said
  engine.Load("http://127.0.0.1/page", "Page");
  Key(GDK_KEY_d, kCtrl);
  EXPECT_THAT(announced, ElementsAre("Loading http://127.0.0.1/…", "Done",
                                     "Loading http://127.0.0.1/page", "Done",
                                     "Added to favorites: http://127.0.0.1/page"));
  // A download's start, name and end are news; its progress is shown only.
  announced.clear();
  DownloadNews news{DownloadState::Requested, 7, "", "/tmp", 0, -1, ""};
  engine.FileDownload.emit(news);
  news.state = DownloadState::Receiving;
  news.name = "big.iso";
  news.total = 1000;
  for (const std::int64_t received : {0, 250, 500})
    engine.FileDownload.emit((news.received = received, news));
  EXPECT_EQ(main->lblStatus.get_text(), StatusText(news)) << "shown all the same";
  news.state = DownloadState::Complete;
  engine.FileDownload.emit(news);
  ASSERT_EQ(announced.size(), 3u) << ::testing::PrintToString(announced);
  EXPECT_EQ(announced.back(), StatusText(news));
  Key(GDK_KEY_d, kCtrl);
  gchar* text = atk_text_get_text(ATK_TEXT(status), 0, -1);
  EXPECT_STREQ(text, "Added to favorites: http://127.0.0.1/page");
  g_free(text);
  EXPECT_EQ(atk_object_get_role(status), ATK_ROLE_STATUSBAR);

  // The progress bar is listed while it is shown, with its value.
  AtkObject* bar = gtk_widget_get_accessible(main->ProgressBar1.widget().gobj());
  int changes = 0;
  g_signal_connect(bar, "value-changed",
                   G_CALLBACK(+[](AtkObject*, gdouble, gchar*, gpointer count) {
                     ++*static_cast<int*>(count);
                   }),
                   &changes);
  EXPECT_THAT(Listed(main->Picture2.fixed()), ::testing::Not(::testing::Contains(bar)));
  engine.DownloadBegin.emit();
  engine.ProgressChange.emit(30, 120);
  EXPECT_THAT(Listed(main->Picture2.fixed()), ::testing::Contains(bar));
  gdouble value = 0;
  atk_value_get_value_and_text(ATK_VALUE(bar), &value, nullptr);
  EXPECT_EQ(value, 30);
  AtkRange* range = atk_value_get_range(ATK_VALUE(bar));
  EXPECT_EQ(atk_range_get_lower_limit(range), 0);
  EXPECT_EQ(atk_range_get_upper_limit(range), 120);
  atk_range_free(range);
  EXPECT_GE(changes, 2);

  // The pop-up banner comes into the tree when it is first shown, and tells each new setting.
  AtkObject* banner = gtk_widget_get_accessible(GTK_WIDGET(main->Label5.gobj()));
  std::vector<std::string> banner_said;
  g_signal_connect(banner, "text-changed::insert",
                   G_CALLBACK(+[](AtkObject* object, gint start, gint length, gpointer said) {
                     gchar* inserted = atk_text_get_text(ATK_TEXT(object), start, start + length);
                     static_cast<std::vector<std::string>*>(said)->push_back(inserted);
                     g_free(inserted);
                   }),
                   &banner_said);
  EXPECT_THAT(Listed(main->Picture3.fixed()), ::testing::Not(::testing::Contains(banner)));
  main->Image10.grab_focus();
  Key(GDK_KEY_space);
  Key(GDK_KEY_space);
  EXPECT_THAT(Listed(main->Picture3.fixed()), ::testing::Contains(banner));
  EXPECT_THAT(banner_said, ElementsAre("Popups Blocked", "Popups Allowed"));
}

}  // namespace
}  // namespace nimbrel::test
