// The keyboard and the mouse on a browser window: the boxes edit as text boxes, the keys every
// browser has, the address box stays the user's until it is sent or left, the caption follows
// the page, assistive technologies can name the controls, and nothing slides.
#include <atk/atk.h>
#include <gtkmm/clipboard.h>

#include <functional>
#include <tuple>

#include "browser/search.h"
#include "help/frmhelp.h"
#include "support/browser_fixture.h"
#include "support/input.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;

// Modifier masks as GDK reports them in a key event; Alt is GDK's first modifier bit, which is why
// kAlt is GDK_MOD1_MASK.
constexpr guint kCtrl = GDK_CONTROL_MASK;
constexpr guint kAlt = GDK_MOD1_MASK;
constexpr guint kShift = GDK_SHIFT_MASK;

// One key press in a sequence; the modifiers default to none, so {GDK_KEY_Home} means Home alone.
struct Stroke {
  guint keyval;
  guint modifiers = 0;
};

class WindowKeysTest : public BrowserTest {
 protected:
  // A key pressed and released with `modifiers` held, as the keyboard sends it to the window.
  void Key(guint keyval, guint modifiers = 0) {
    // The key goes to the window, not to the focused widget, so the window's own key handling and
    // focus chain decide who gets it. RunPending lets the handlers it starts finish before the
    // test looks.
    test::PressKey(GTK_WIDGET(main->gobj()), keyval, modifiers);
    RunPending();
  }
  // Strokes are pressed in the order given, each with its queued work run before the next.
  void Keys(const std::vector<Stroke>& strokes) {
    for (const Stroke& stroke : strokes) Key(stroke.keyval, stroke.modifiers);
  }
  // Each byte of `text` becomes one key press through its Unicode keyval; every text typed in
  // these tests is plain ASCII.
  void Type(const std::string& text) {
    for (const char c : text) Key(gdk_unicode_to_keyval(static_cast<guint32>(c)));
  }
  // The search combo's entry is where the search phrase is typed and where focus lands for that
  // box.
  Gtk::Entry& SearchBox() { return *main->cmbsearch.get_entry(); }
  // True only when a selection exists and runs from the first position to the end, as after Ctrl+L
  // or Escape. An empty selection makes get_selection_bounds return false.
  static bool AllSelected(Gtk::Entry& box) {
    int start = 0, end = 0;
    return box.get_selection_bounds(start, end) && start == 0 &&
           end == static_cast<int>(box.get_text().size());
  }
};

// Each edit starts from "abc def" with the cursor at the end. For example, Left three times puts
// it before "def", X gives "abc Xdef", then Home and Y give "Yabc Xdef".
TEST_F(WindowKeysTest, BothBoxesEditAsTextBoxes) {
  Start();
  // The clipboard holds "<clip>" for the Shift+Insert case, which must paste it at the start.
  Gtk::Clipboard::get()->set_text("<clip>");
  const struct {
    const char* what;
    std::vector<Stroke> keys;
    std::string text;
  } edits[] = {
      {"cursor keys and Home",
       {{GDK_KEY_Left}, {GDK_KEY_Left}, {GDK_KEY_Left}, {GDK_KEY_X}, {GDK_KEY_Home}, {GDK_KEY_Y}},
       "Yabc Xdef"},
      {"End and BackSpace", {{GDK_KEY_Home}, {GDK_KEY_End}, {GDK_KEY_BackSpace}}, "abc de"},
      {"Delete", {{GDK_KEY_Home}, {GDK_KEY_Delete}, {GDK_KEY_Right}, {GDK_KEY_Delete}}, "b def"},
      {"Shift+arrow selection",
       {{GDK_KEY_Home}, {GDK_KEY_Right, kShift}, {GDK_KEY_Right, kShift}, {GDK_KEY_Z}},
       "Zc def"},
      {"Shift+Home selection", {{GDK_KEY_Left}, {GDK_KEY_Home, kShift}, {GDK_KEY_Delete}}, "f"},
      {"word by word", {{GDK_KEY_Left, kCtrl}, {GDK_KEY_X}}, "abc Xdef"},
      {"select all", {{GDK_KEY_a, kCtrl}, {GDK_KEY_Q}}, "Q"},
      {"Insert overwrites", {{GDK_KEY_Home}, {GDK_KEY_Insert}, {GDK_KEY_X}}, "Xbc def"},
      {"Shift+Insert pastes", {{GDK_KEY_Home}, {GDK_KEY_Insert, kShift}}, "<clip>abc def"},
      {"keys with nothing to do", {{GDK_KEY_Page_Up}, {GDK_KEY_F2}, {GDK_KEY_X}}, "abc defX"},
      {"a dead key and a letter", {{GDK_KEY_dead_acute}, {GDK_KEY_e}}, "abc defé"},
  };
  // Both the address box and the search box must behave the same for every edit.
  for (Gtk::Entry* box : {&main->Combo1, &SearchBox()}) {
    for (const auto& edit : edits) {
      box->grab_focus();
      // Insert toggles overwrite mode, so it is switched off before each edit or a later case
      // would overwrite instead of insert.
      box->set_overwrite_mode(false);
      box->set_text("abc def");
      box->set_position(-1);
      Keys(edit.keys);
      // The wait allows for work that finishes later than RunPending, such as the clipboard paste.
      EXPECT_TRUE(WaitUntil([&] { return box->get_text() == edit.text; }, std::chrono::seconds(2)))
          << edit.what << ": " << box->get_text();
    }
  }
  // Only the start-up navigation may appear: an edit key that sent either box would add one.
  EXPECT_THAT(EngineOf(*main).Navigations(), ElementsAre("about:blank")) << "no key sent a box";
}

TEST_F(WindowKeysTest, EnterAloneIsTakenAndAnInputMethodFinishesFirst) {
  Start();
  // Both Return and keypad Enter must send a box and leave its text as typed.
  for (const guint enter : {GDK_KEY_Return, GDK_KEY_KP_Enter}) {
    main->Combo1.grab_focus();
    main->Combo1.set_text("typed");
    Key(enter);
    EXPECT_EQ(EngineOf(*main).Navigations().back(), "typed");
    EXPECT_EQ(main->Combo1.get_text(), "typed");
    SearchBox().grab_focus();
    SearchBox().set_text("phrase");
    Key(enter);
    // A search phrase is sent as the address QueryAddress makes from it, not as the raw text.
    EXPECT_EQ(EngineOf(*main).Navigations().back(), QueryAddress("phrase"));
    EXPECT_EQ(SearchBox().get_text(), "phrase");
  }
  // An input method still composing takes Enter to finish; the next Enter sends what it made.
  main->Combo1.grab_focus();
  main->Combo1.set_text("caf");
  main->Combo1.set_position(-1);
  const auto sent = EngineOf(*main).Navigations().size();
  // Dead acute then e composes é. Dead grave starts a new composition, and the Return that follows
  // only finishes it, leaving a lone grave: "café`" and no navigation.
  Keys({{GDK_KEY_dead_acute}, {GDK_KEY_e}, {GDK_KEY_dead_grave}, {GDK_KEY_Return}});
  EXPECT_EQ(EngineOf(*main).Navigations().size(), sent);
  EXPECT_EQ(main->Combo1.get_text(), "café`");
  // With nothing left composing, this Return sends the box's full text.
  Key(GDK_KEY_Return);
  EXPECT_EQ(EngineOf(*main).Navigations().back(), "café`");
}

TEST_F(WindowKeysTest, AltDownOpensTheSearchList) {
  Start();
  main->cmbsearch.append("earlier");
  SearchBox().grab_focus();
  Key(GDK_KEY_Down, kAlt);
  bool shown = false;
  // The list opens asynchronously, so its popup-shown property is polled until it reports true.
  EXPECT_TRUE(WaitUntil([&] {
    g_object_get(main->cmbsearch.gobj(), "popup-shown", &shown, nullptr);
    return shown;
  }));
  // The list is closed again so that it does not stay open past the test.
  main->cmbsearch.popdown();
}

TEST_F(WindowKeysTest, FocusKeysGoToTheBoxesFromAnywhere) {
  Start();
  // Showing a page gives the box an address to put back when it is left.
  EngineOf(*main).Show("http://127.0.0.1/page", "Page");  // what the box shows once left
  // Ctrl+L, Alt+D and F6 are each tried from the search box and from no focus at all. Every time,
  // the address box must take the focus with its text all selected.
  for (const Stroke key : {Stroke{GDK_KEY_l, kCtrl}, Stroke{GDK_KEY_d, kAlt}, Stroke{GDK_KEY_F6}}) {
    for (const bool from_search : {true, false}) {
      if (from_search) SearchBox().grab_focus();
      if (!from_search) main->unset_focus();
      Key(key.keyval, key.modifiers);
      EXPECT_TRUE(main->Combo1.is_focus()) << gdk_keyval_name(key.keyval);
      EXPECT_TRUE(AllSelected(main->Combo1)) << gdk_keyval_name(key.keyval);
    }
  }
  Key(GDK_KEY_k, kCtrl);
  EXPECT_TRUE(SearchBox().is_focus());
  EXPECT_TRUE(AllSelected(SearchBox()));
  // Ctrl+K only moves the focus; the window's default command stays None.
  EXPECT_EQ(main->Default(), DefaultCommand::None) << "a key for the window, not the box";
}

TEST_F(WindowKeysTest, CommandKeysRunTheirCommands) {
  Start();
  FakeEngine& engine = EngineOf(*main);
  const struct {
    Stroke key;
    std::string call;
  } keys[] = {
      {{GDK_KEY_Left, kAlt}, "GoBack"},
      {{GDK_KEY_Right, kAlt}, "GoForward"},
      {{GDK_KEY_Home, kAlt}, "Navigate:about:blank"},
      {{GDK_KEY_r, kCtrl}, "Refresh"},
      {{GDK_KEY_F5}, "Refresh"},
  };
  // Each command key must work with the focus in either box or nowhere, and must run exactly one
  // engine call.
  for (const auto& k : keys) {
    for (Gtk::Widget* focus : {static_cast<Gtk::Widget*>(&main->Combo1),
                               static_cast<Gtk::Widget*>(&SearchBox()), (Gtk::Widget*)nullptr}) {
      if (focus) focus->grab_focus();
      if (!focus) main->unset_focus();
      engine.calls.clear();
      Key(k.key.keyval, k.key.modifiers);
      EXPECT_THAT(engine.calls, ElementsAre(k.call)) << gdk_keyval_name(k.key.keyval);
    }
  }
  // The pictures' failures are the keys' failures: dropped.
  engine.failing = {"GoBack"};
  Key(GDK_KEY_Left, kAlt);
  EXPECT_FALSE(ended);
}

TEST_F(WindowKeysTest, EscapeStopsALoadOrPutsTheAddressBack) {
  Start();
  FakeEngine& engine = EngineOf(*main);
  engine.Load("http://127.0.0.1/page", "Page");
  main->unset_focus();
  engine.calls.clear();
  // With no load running, Escape must call nothing, Stop included.
  Key(GDK_KEY_Escape);
  EXPECT_TRUE(engine.calls.empty()) << "nothing loads: nothing to stop";

  // DownloadBegin marks a load as running, so Escape now has a load to stop.
  engine.DownloadBegin.emit();
  Key(GDK_KEY_Escape);
  EXPECT_THAT(engine.calls, ElementsAre("Stop"));

  // In the search box it stays the box's: a load goes on while the user types a phrase.
  engine.calls.clear();
  Key(GDK_KEY_k, kCtrl);
  Key(GDK_KEY_Escape);
  EXPECT_TRUE(engine.calls.empty());

  // In the address box, Escape gives up what was typed.
  engine.calls.clear();
  // Ctrl+L then typing makes the address box the user's. Escape must then drop the typing, restore
  // the page's address selected, and leave the load alone.
  Key(GDK_KEY_l, kCtrl);
  Type("half-typed");
  Key(GDK_KEY_Escape);
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/page");
  EXPECT_TRUE(AllSelected(main->Combo1));
  EXPECT_TRUE(engine.calls.empty());
}

// The zoom is kept per site (HistoryTest); a window on another page keeps its own.
TEST_F(WindowKeysTest, ZoomKeysStepThroughTheZoom) {
  Start();
  // A second window is opened to check that zoom keys change only the window that gets them.
  form1& second = app->NewBrowserWindow();
  second.show();
  main->present();
  RunPending();
  const struct {
    Stroke key;
    double zoom;
  } steps[] = {
      {{GDK_KEY_plus, kCtrl | kShift}, 1.1}, {{GDK_KEY_equal, kCtrl}, 1.2},
      {{GDK_KEY_KP_Add, kCtrl}, 1.33},       {{GDK_KEY_minus, kCtrl}, 1.2},
      {{GDK_KEY_KP_Subtract, kCtrl}, 1.1},   {{GDK_KEY_0, kCtrl}, 1.0},
      {{GDK_KEY_minus, kCtrl}, 0.9},
  };
  for (const auto& step : steps) {
    Key(step.key.keyval, step.key.modifiers);
    EXPECT_DOUBLE_EQ(main->WebBrowser1.Zoom(), step.zoom) << gdk_keyval_name(step.key.keyval);
  }
  for (int i = 0; i < 20; ++i) Key(GDK_KEY_minus, kCtrl);
  EXPECT_DOUBLE_EQ(main->WebBrowser1.Zoom(), 0.3);
  for (int i = 0; i < 20; ++i) Key(GDK_KEY_plus, kCtrl | kShift);
  EXPECT_DOUBLE_EQ(main->WebBrowser1.Zoom(), 3.0);
  // The second window was never zoomed, so it keeps 1.0.
  EXPECT_DOUBLE_EQ(second.WebBrowser1.Zoom(), 1.0);
}

TEST_F(WindowKeysTest, WindowKeysOpenAndCloseBrowserWindows) {
  Start();
  Key(GDK_KEY_n, kCtrl);
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  form1& second = *app->BrowserWindows()[1];
  EXPECT_TRUE(second.get_visible());
  EXPECT_THAT(EngineOf(second).Navigations(), ElementsAre("about:blank"));
  // Loading the settings window here lets the test check that closing the main window unloads it.
  app->settings();
  Key(GDK_KEY_w, kCtrl);  // closes the main window, as its close box does
  EXPECT_THAT(app->BrowserWindows(), ElementsAre(&second));
  EXPECT_FALSE(app->SettingsLoaded());
  EXPECT_FALSE(ended);
  // Ctrl+W is sent straight to the second window, which is now the last one; closing it ends the
  // application.
  test::PressKey(GTK_WIDGET(second.gobj()), GDK_KEY_w, kCtrl);
  RunPending();
  EXPECT_TRUE(ended);
}

TEST_F(WindowKeysTest, TheAddressBoxIsTheUsersUntilItIsSentOrLeft) {
  Start();
  FakeEngine& engine = EngineOf(*main);
  // Showing a page and then completing the navigation is what offers the address box the new
  // address.
  const auto page = [&](const std::string& url) {
    engine.Show(url, "Page");
    engine.NavigateComplete2.emit();
  };
  page("http://127.0.0.1/?n=0");
  Key(GDK_KEY_l, kCtrl);
  Type("typing");
  // A page arriving while the user types neither replaces the text nor stops the caption from
  // following the page.
  page("http://127.0.0.1/?n=1");
  EXPECT_EQ(main->Combo1.get_text(), "typing");
  EXPECT_EQ(main->get_title(), "Nimbrel - Page");

  // Left unsent: the page's address at once, and the next one takes the box.
  Key(GDK_KEY_k, kCtrl);
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/?n=1");
  page("http://127.0.0.1/?n=2");
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/?n=2");

  // Sent: the page it went to takes the box, and so do its later addresses, while the box keeps
  // the focus and nothing more is pressed in it.
  Key(GDK_KEY_l, kCtrl);
  Type("sent");
  page("http://127.0.0.1/?n=3");
  // The Return sends "sent" while page ?n=3 is shown, so that address does not take the box; the
  // next pages do.
  Key(GDK_KEY_Return);
  EXPECT_EQ(engine.Navigations().back(), "sent");
  EXPECT_EQ(main->Combo1.get_text(), "sent");
  page("http://127.0.0.1/sent");
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/sent");
  page("http://127.0.0.1/sent#later");
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/sent#later");
  ASSERT_TRUE(main->Combo1.is_focus());

  // Escape puts the page's address back, selected; the box stays the user's until it is left.
  Type("given up");
  Key(GDK_KEY_Escape);
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/sent#later");
  EXPECT_TRUE(AllSelected(main->Combo1));
  // After Escape the box is still focused and the user's, so ?n=next does not replace it until
  // Ctrl+K leaves it.
  page("http://127.0.0.1/next");
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/sent#later");
  EXPECT_TRUE(AllSelected(main->Combo1));
  Key(GDK_KEY_k, kCtrl);
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/next");
}

TEST_F(WindowKeysTest, HoweverTheUserTakesTheAddressBoxThePageChangesNothingInIt) {
  Start();
  WaitShown(*main);
  FakeEngine& engine = EngineOf(*main);
  const auto page = [&](const std::string& url) {
    engine.Show(url, "Page");
    engine.NavigateComplete2.emit();
  };
  // Where the box's cursor and selection are.
  const auto caret = [&] {
    int start = 0, end = 0;
    main->Combo1.get_selection_bounds(start, end);
    return std::tuple{main->Combo1.get_text(), main->Combo1.get_position(), start, end};
  };
  const auto click = [&](Gtk::Widget& control) { Click(control); };
  const struct {
    const char* how;
    std::function<void()> take;
    std::function<void()> leave;
  } ways[] = {
      {"Ctrl+L, left by Tab", [&] { Key(GDK_KEY_l, kCtrl); }, [&] { Key(GDK_KEY_Tab); }},
      {"Alt+D, left by a click", [&] { Key(GDK_KEY_d, kAlt); }, [&] { click(SearchBox()); }},
      {"F6, left by Shift+Tab", [&] { Key(GDK_KEY_F6); },
       [&] { Key(GDK_KEY_ISO_Left_Tab, kShift); }},
      {"Tab, left by Ctrl+K",
       [&] {
         main->unset_focus();
         Key(GDK_KEY_Tab);
       },
       [&] { Key(GDK_KEY_k, kCtrl); }},
      {"a click, left by a click", [&] { click(main->Combo1); }, [&] { click(SearchBox()); }},
  };
  // n goes up twice per way. For the first way, ?n=1 is shown before taking the box and ?n=2 while
  // it is held, and ?n=2 must appear once the box is left.
  int n = 0;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    page("http://127.0.0.1/?n=" + std::to_string(++n));
    // Each way starts from the search box, so taking the address box is a real change of focus.
    SearchBox().grab_focus();
    way.take();
    ASSERT_TRUE(main->Combo1.is_focus());
    const auto taken = caret();
    page("http://127.0.0.1/?n=" + std::to_string(++n));
    EXPECT_EQ(caret(), taken) << "text, cursor and selection as the user left them";
    way.leave();
    ASSERT_FALSE(main->Combo1.is_focus());
    EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/?n=" + std::to_string(n));
  }
}

TEST_F(WindowKeysTest, ALateTitleChangesTheCaptionOnly) {
  Start();
  FakeEngine& engine = EngineOf(*main);
  // An empty title still gives the prefix with nothing after it.
  engine.Load("http://127.0.0.1/page", "");
  EXPECT_EQ(main->get_title(), "Nimbrel - ");
  SearchBox().grab_focus();
  // Typing a letter in the search box makes Search the default command, which a title change must
  // not reset.
  Key(GDK_KEY_q);
  ASSERT_EQ(main->Default(), DefaultCommand::Search);
  main->Combo1.set_text("not the page's");
  main->unset_focus();

  const struct {
    std::string title, caption;
  } titles[] = {
      {"Late title", "Nimbrel - Late title"},
      {"A\aB\x1b[31mC\u202e"
       "evil.exe",
       "Nimbrel - AB[31mCevil.exe"},
      {std::string(300, 'x'), "Nimbrel - " + std::string(200, 'x') + "…"},
  };
  for (const auto& t : titles) {
    engine.Show("http://127.0.0.1/page", t.title);
    engine.TitleChange.emit();
    EXPECT_EQ(main->get_title(), t.caption);
  }
  EXPECT_EQ(main->Combo1.get_text(), "not the page's");
  EXPECT_EQ(main->Default(), DefaultCommand::Search);
  // A completed navigation shows a title the same way.
  engine.Show("http://127.0.0.1/page", titles[1].title);
  engine.NavigateComplete2.emit();
  EXPECT_EQ(main->get_title(), titles[1].caption);
}

TEST_F(WindowKeysTest, ControlsHaveNamesAndRolesAndPicturesLeaveTheFocus) {
  Start();
  const auto name = [](Gtk::Widget& widget) {
    const char* text = atk_object_get_name(gtk_widget_get_accessible(widget.gobj()));
    return std::string(text != nullptr ? text : "");
  };
  const auto role = [](Gtk::Widget& widget) {
    return atk_object_get_role(gtk_widget_get_accessible(widget.gobj()));
  };
  const struct {
    Gtk::Widget& control;
    std::string name;
  } buttons[] = {
      {main->Image7, "New Window"},
      {main->Image5, "Backward"},
      {main->Image4, "Forward"},
      {main->Image1, "Stop"},
      {main->Image3, "Refresh"},
      {main->Image2, "Home"},
      {main->Image6, "Favorites"},
      {main->Image8, "Clear History"},
      {main->Image9, "Save"},
      {main->Image10, "Popup Enable/Disable"},
      {main->Image11, "Print"},
      {main->Image12, "Copy"},
      {main->Image13, "Cut"},
      {main->Image20, "Help!"},
      {main->Image14, "Settings"},
      {main->Label2, "Go"},
      {main->Label3, "Search"},
      {main->Label4, "Clear all Favorites"},
      {main->Image18, "Open " + kPromotionalPage1},
      {main->Image19, "Open " + kPromotionalPage2},
  };
  for (const auto& button : buttons) {
    EXPECT_EQ(name(button.control), button.name);
    EXPECT_EQ(role(button.control), ATK_ROLE_PUSH_BUTTON) << button.name;
  }
  // The click areas under the labels are the labels' own: no second button of the same name.
  for (Gtk::Widget* area : std::initializer_list<Gtk::Widget*>{&main->Image15, &main->Image16,
                                                                &main->Image17})
    EXPECT_EQ(role(*area), ATK_ROLE_REDUNDANT_OBJECT);
  EXPECT_EQ(name(main->Combo1), "Address");
  EXPECT_EQ(name(SearchBox()), "Search");
  EXPECT_EQ(name(main->cmbsearch), "Search phrases");
  EXPECT_EQ(role(main->lblStatus), ATK_ROLE_STATUSBAR);
  EXPECT_EQ(role(main->ProgressBar1.widget()), ATK_ROLE_PROGRESS_BAR);

  // A click on a picture runs its command and leaves the focus where it was.
  for (Gtk::Entry* box : {&main->Combo1, &SearchBox()}) {
    box->grab_focus();
    EngineOf(*main).calls.clear();
    // Image5 runs GoBack and Image3 runs Refresh. Image8 makes no engine call, so only two calls
    // are expected. The focused box must keep the focus through all three clicks.
    for (Picture* picture : {&main->Image5, &main->Image8, &main->Image3})
      ClickMouse(GTK_WIDGET(picture->gobj()), 5, 5);
    RunPending();
    EXPECT_THAT(EngineOf(*main).calls, ElementsAre("GoBack", "Refresh"));
    EXPECT_TRUE(box->is_focus());
  }
}

// Horizontal scrolling, as a wheel turned with Shift, a tilted wheel and a touchpad send it.
void ScrollSideways(GtkWidget* over) {
  Scroll(over, GDK_SCROLL_DOWN, kShift);
  Scroll(over, GDK_SCROLL_RIGHT);
  Scroll(over, GDK_SCROLL_SMOOTH, 0, 40, 0);
  Scroll(over, GDK_SCROLL_SMOOTH, kShift, 0, 40);
  Scroll(over, GDK_SCROLL_SMOOTH, 0, 0, 40);
  RunPending();
}

// Where a widget is within its window, in pixels.
std::pair<int, int> Where(Gtk::Widget& widget, Gtk::Window& window) {
  int x = 0, y = 0;
  widget.translate_coordinates(window, 0, 0, x, y);
  return {x, y};
}

TEST_F(WindowKeysTest, NothingSlidesUnderTheWheel) {
  Start();
  // Narrower and lower than the controls: there would be something to scroll to.
  Unmaximize(*main);
  // A 300 by 200 window is smaller than its controls, so there would be something to scroll.
  main->resize(300, 200);
  // ClientWidth is compared with 300 × 15 = 4500; the wait ends only once the resize shows in the
  // window's own measure.
  ASSERT_TRUE(WaitUntil([&] { return main->ClientWidth() == 300 * 15; }));
  const auto strips = [&] {
    return std::vector{Where(main->Picture2, *main), Where(main->Picture3, *main),
                       Where(main->Picture1, *main)};
  };
  const auto before = strips();
  for (Gtk::Widget* over : std::initializer_list<Gtk::Widget*>{
           &main->Picture2, &main->Picture3, &main->Picture1, &main->Image7, &main->Image18})
    ScrollSideways(GTK_WIDGET(over->gobj()));
  EXPECT_EQ(strips(), before);
  // Keys that scroll a scrolled window do not either.
  main->Combo1.grab_focus();
  // Ctrl+Page Down and Ctrl+End scroll a scrolled window; from the address box they must not move
  // the strips.
  Key(GDK_KEY_Page_Down, kCtrl);
  Key(GDK_KEY_End, kCtrl);
  EXPECT_EQ(strips(), before);

  frmhelp& help = app->help();
  help.present();
  ASSERT_TRUE(WaitUntil([&] { return help.get_mapped(); }));
  const auto title = Where(help.lblTitle, help);
  // Each row picture in the help window's list gets the same sideways scrolling, and the title
  // must stay where it was.
  for (const auto& row : help.left) ScrollSideways(GTK_WIDGET(row->picture.gobj()));
  EXPECT_EQ(Where(help.lblTitle, help), title);
}

}  // namespace
}  // namespace nimbrel::test
