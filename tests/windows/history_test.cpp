// What the browser window remembers: the pages it shows go into the history, the address box
// suggests from it and from the lists as the user types, Clear History forgets, and each site
// keeps its zoom.
#include <filesystem>

#include "history/history_store.h"
#include "support/browser_fixture.h"
#include "support/input.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Modifier masks passed with key presses.
constexpr guint kCtrl = GDK_CONTROL_MASK;
constexpr guint kShift = GDK_SHIFT_MASK;

// How the user asks for something: a click on its picture, or its keys.
enum class How { Click, Keys };

class HistoryTest : public BrowserTest {
 protected:
  // Each key press is followed by running pending events, so the window's handlers have acted
  // before the next check.
  void Key(guint keyval, guint modifiers = 0) {
    test::PressKey(GTK_WIDGET(main->gobj()), keyval, modifiers);
    RunPending();
  }
  void Type(const std::string& text) {
    // Sends one key press per byte, through that character's Unicode keyval; a space in the text
    // becomes the space key.
    for (const char c : text) Key(gdk_unicode_to_keyval(static_cast<guint32>(c)));
  }
  // Pages shown in the main window, as its engine reports them.
  void Visit(const std::string& url, const std::string& title, int times = 1) {
    // Each Load counts as one visit.
    for (int i = 0; i < times; ++i) EngineOf(*main).Load(url, title);
  }
  // Addresses in the order the list shows them.
  std::vector<std::string> Suggested() {
    std::vector<std::string> addresses;
    for (const Suggestion& suggestion : main->AddressSuggestions.Shown())
      addresses.push_back(suggestion.address);
    return addresses;
  }
  // The pages the history holds that match `typed`, once everything recorded is written.
  std::vector<std::string> Recorded(const std::string& typed) {
    // Writes pending visits before reading. Each match is given as "address title", so a test
    // checks the recorded title as well.
    app->history()->Flush();
    std::vector<std::string> addresses;
    for (const HistoryPage& page : app->history()->Suggest(typed, 100))
      addresses.push_back(page.address + " " + page.title);
    return addresses;
  }
  // A start with visited pages, a favorite and a history file item that all hold "news".
  void StartWithNews() {
    // Sets up one favorite and one history-file item, both with CRLF endings, before the
    // application reads them at Start.
    home.Write("work/favorites.fav", "http://127.0.0.1/favorite-news\r\n");
    home.Write("app/history.txt", "http://127.0.0.1/file-news\r\n");
    Start();
    WaitShown(*main);
    Visit("http://127.0.0.1/news", "Daily news", 3);
    Visit("http://127.0.0.1/old-news", "Old news");
    Visit("http://127.0.0.1/weather", "Weather");
    app->history()->Flush();
  }
};

// Only /a is kept, with the title from the later TitleChange. about:blank, the data: page, the
// window's own crash page and the private window's page are not recorded.
TEST_F(HistoryTest, PagesShownAreRecordedWithTheirTitlesButNotOursOrPrivateOnes) {
  Start();
  FakeEngine& engine = EngineOf(*main);
  Visit("http://127.0.0.1/a", "Early title");
  engine.Show("http://127.0.0.1/a", "Late title");
  engine.TitleChange.emit();
  Visit("about:blank", "");
  Visit("data:text/html,page", "data");
  engine.own_page = true;
  Visit("http://127.0.0.1/crashed", "Crashed");
  engine.own_page = false;
  form1& hidden = app->NewBrowserWindow();
  EngineOf(hidden).private_window = true;
  EngineOf(hidden).Load("http://127.0.0.1/private", "Private");
  EXPECT_THAT(Recorded("127.0.0.1"), ElementsAre("http://127.0.0.1/a Late title"));
  EXPECT_THAT(Recorded("data"), IsEmpty());
  EXPECT_THAT(Recorded("about"), IsEmpty());
}

TEST_F(HistoryTest, TypingShowsTheHistoryThenTheFavoritesThenTheHistoryFile) {
  StartWithNews();
  // Ctrl+L sends the typing that follows into the address box.
  Key(GDK_KEY_l, kCtrl);
  Type("news");
  EXPECT_TRUE(main->AddressSuggestions.Open());
  // The history's pages come first, then the favorite, then the history file's item.
  EXPECT_THAT(Suggested(), ElementsAre("http://127.0.0.1/news", "http://127.0.0.1/old-news",
                                       "http://127.0.0.1/favorite-news",
                                       "http://127.0.0.1/file-news"));
  EXPECT_EQ(main->Combo1.get_text(), "news") << "nothing is put into the box unasked";
  // Words of the title count, and every word must match.
  Type(" daily");
  // " daily" matches only the page titled "Daily news", and adding " nowhere" matches nothing, so
  // the list closes.
  EXPECT_THAT(Suggested(), ElementsAre("http://127.0.0.1/news"));
  Type(" nowhere");
  EXPECT_FALSE(main->AddressSuggestions.Open());
}

TEST_F(HistoryTest, AtMostEightAreSuggested) {
  Start();
  // Twelve matching pages are recorded, and the list is capped at eight.
  for (int i = 0; i < 12; ++i) Visit("http://127.0.0.1/page" + std::to_string(i), "Page");
  // Visits are written on the history's own thread: suggestions read what is written.
  app->history()->Flush();
  Key(GDK_KEY_l, kCtrl);
  Type("page");
  EXPECT_EQ(main->AddressSuggestions.Shown().size(), 8u);
}

TEST_F(HistoryTest, DownAndUpChooseAndEnterGoesToTheChosenSuggestion) {
  StartWithNews();
  Key(GDK_KEY_l, kCtrl);
  Type("news");
  // Down chooses a suggestion and puts its address into the box. Three Downs reach index 2, the
  // favorite, and Up goes back to index 1. Chosen is zero-based.
  Key(GDK_KEY_Down);
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/news");
  Key(GDK_KEY_Down);
  Key(GDK_KEY_Down);
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/favorite-news");
  Key(GDK_KEY_Up);
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/old-news");
  EXPECT_EQ(main->AddressSuggestions.Chosen(), 1);
  Key(GDK_KEY_Return);
  EXPECT_EQ(EngineOf(*main).Navigations().back(), "http://127.0.0.1/old-news");
  EXPECT_FALSE(main->AddressSuggestions.Open());
}

TEST_F(HistoryTest, UpFromTheFirstBringsBackWhatWasTyped) {
  StartWithNews();
  Key(GDK_KEY_l, kCtrl);
  Type("news");
  Key(GDK_KEY_Down);
  Key(GDK_KEY_Up);
  EXPECT_EQ(main->Combo1.get_text(), "news");
  // -1 means nothing is chosen: the typed text is back and the list stays open.
  EXPECT_EQ(main->AddressSuggestions.Chosen(), -1);
  EXPECT_TRUE(main->AddressSuggestions.Open());
}

TEST_F(HistoryTest, AFullAddressAndEnterGoesToWhatWasTyped) {
  StartWithNews();
  Key(GDK_KEY_l, kCtrl);
  Type("http://127.0.0.1/ne");
  ASSERT_TRUE(main->AddressSuggestions.Open());
  // With nothing chosen, Enter goes to the text as typed, not to a matching suggestion.
  Key(GDK_KEY_Return);
  EXPECT_EQ(EngineOf(*main).Navigations().back(), "http://127.0.0.1/ne");
  EXPECT_FALSE(main->AddressSuggestions.Open());
}

TEST_F(HistoryTest, EscapeClosesTheListFirstAndKeepsTheTyping) {
  StartWithNews();
  Key(GDK_KEY_l, kCtrl);
  Type("news");
  // A copy of the engine's calls, so the test can show that the first Escape reached the list only
  // and nothing was sent to the engine.
  const auto calls = EngineOf(*main).calls;
  Key(GDK_KEY_Escape);
  EXPECT_FALSE(main->AddressSuggestions.Open());
  EXPECT_EQ(main->Combo1.get_text(), "news");
  EXPECT_EQ(EngineOf(*main).calls, calls);
  // The next Escape puts back the page's address, as before.
  Key(GDK_KEY_Escape);
  // The weather page was the last one loaded, so its address comes back.
  EXPECT_EQ(main->Combo1.get_text(), "http://127.0.0.1/weather");
}

TEST_F(HistoryTest, AClickOnASuggestionGoesThere) {
  StartWithNews();
  Key(GDK_KEY_l, kCtrl);
  Type("news");
  // The click needs the list's window shown; Row(2) is the third row, the favorite.
  WaitShown(main->AddressSuggestions.window());
  Click(main->AddressSuggestions.Row(2));
  EXPECT_EQ(EngineOf(*main).Navigations().back(), "http://127.0.0.1/favorite-news");
  EXPECT_FALSE(main->AddressSuggestions.Open());
}

TEST_F(HistoryTest, TheListLiesUnderTheAddressBox) {
  StartWithNews();
  Key(GDK_KEY_l, kCtrl);
  Type("news");
  Gtk::Window& list = main->AddressSuggestions.window();
  WaitShown(list);
  int box_x = 0, box_y = 0, list_x = 0, list_y = 0;
  main->Combo1.get_window()->get_origin(box_x, box_y);
  const Gtk::Allocation box = main->Combo1.get_allocation();
  list.get_window()->get_origin(list_x, list_y);
  // When the box has a window of its own, that window's origin is already its top-left corner;
  // otherwise the box's allocation offset is added. The list's top is the box's bottom.
  EXPECT_EQ(list_x, box_x + (main->Combo1.get_has_window() ? 0 : box.get_x()));
  EXPECT_EQ(list_y, box_y + (main->Combo1.get_has_window() ? 0 : box.get_y()) + box.get_height());
}

TEST_F(HistoryTest, AFirstClickInTheAddressBoxSelectsItsWholeText) {
  Start();
  WaitActive(*main);
  Visit("http://127.0.0.1/page", "Page");
  // Moves the focus away, so the click that follows is a first click into the address box.
  Key(GDK_KEY_k, kCtrl);  // the search box has the focus
  Click(main->Combo1);
  int start = 0, end = 0;
  EXPECT_TRUE(main->Combo1.has_focus());
  ASSERT_TRUE(main->Combo1.get_selection_bounds(start, end));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, main->Combo1.get_text_length());
  // A second click places the cursor.
  Click(main->Combo1);
  EXPECT_FALSE(main->Combo1.get_selection_bounds(start, end));
}

TEST_F(HistoryTest, ClearHistoryAnsweredNoChangesNothing) {
  StartWithNews();
  messages.Answer(IDNO);
  Click(main->Image8);
  ASSERT_EQ(messages.shown().size(), 1u);
  const auto& box = messages.shown().back();
  EXPECT_EQ(box.text, "Clear the history of visited pages?");
  EXPECT_EQ(box.buttons, Buttons::YesNo);
  EXPECT_EQ(box.icon, Icon::Question);
  EXPECT_EQ(box.title, "Nimbrel");
  EXPECT_NE(main->lblStatus.get_text(), "History cleared");
  // Answering No keeps both recorded news pages.
  EXPECT_EQ(Recorded("news").size(), 2u);
}

TEST_F(HistoryTest, ClearHistoryForgetsTheVisitedPagesAndKeepsTheLists) {
  // Each pass starts a new application. The reset, RunPending and new ScriptedMessageBox at the
  // end make the second pass start with no application and no shown boxes.
  for (const How how : {How::Click, How::Keys}) {
    SCOPED_TRACE(how == How::Click ? "the picture" : "Ctrl+Shift+Delete");
    StartWithNews();
    messages.Answer(IDYES);
    if (how == How::Click)
      Click(main->Image8);
    else
      Key(GDK_KEY_Delete, kCtrl | kShift);
    EXPECT_EQ(messages.shown().back().text, "Clear the history of visited pages?");
    EXPECT_EQ(main->lblStatus.get_text(), "History cleared");
    Key(GDK_KEY_l, kCtrl);
    Type("news");
    EXPECT_THAT(Suggested(),
                ElementsAre("http://127.0.0.1/favorite-news", "http://127.0.0.1/file-news"));
    EXPECT_THAT(Recorded("news"), IsEmpty());
    // The history file is left byte for byte; only visited pages are forgotten.
    EXPECT_EQ(home.Read("app/history.txt"), "http://127.0.0.1/file-news\r\n");
    app.reset();
    RunPending();
    messages = ScriptedMessageBox{};
  }
}

TEST_F(HistoryTest, ASiteKeepsItsZoomInEveryWindowAndAfterARestart) {
  Start();
  form1& second = app->NewBrowserWindow();
  FakeEngine& other = EngineOf(second);
  Visit("http://a.example/one", "A");
  other.Load("http://a.example/two", "A too");
  main->present();
  RunPending();
  // Two steps from 100 % reach 1.2, so each step is 0.1.
  Key(GDK_KEY_plus, kCtrl | kShift);
  Key(GDK_KEY_plus, kCtrl | kShift);
  EXPECT_DOUBLE_EQ(main->WebBrowser1.Zoom(), 1.2);
  EXPECT_DOUBLE_EQ(second.WebBrowser1.Zoom(), 1.0) << "an open window follows at its next load";
  other.Load("http://a.example/three", "A again");
  EXPECT_DOUBLE_EQ(second.WebBrowser1.Zoom(), 1.2);
  other.Load("http://b.example/", "B");
  EXPECT_DOUBLE_EQ(second.WebBrowser1.Zoom(), 1.0);

  // After a restart.
  app->history()->Flush();
  // The flush before the reset writes the site's zoom, so the next Start can read it.
  app.reset();
  RunPending();
  Start();
  // The upper-case host still finds the zoom stored for a.example.
  Visit("http://A.example/later", "A");
  EXPECT_DOUBLE_EQ(main->WebBrowser1.Zoom(), 1.2);
  // Ctrl+0: back to 100 %, and forgotten.
  Key(GDK_KEY_0, kCtrl);
  EXPECT_DOUBLE_EQ(main->WebBrowser1.Zoom(), 1.0);
  Visit("http://b.example/", "B");
  Visit("http://a.example/", "A");
  EXPECT_DOUBLE_EQ(main->WebBrowser1.Zoom(), 1.0);
  EXPECT_EQ(app->history()->Zoom("a.example"), std::nullopt);
}

// Ctrl+minus in the main window stores 0.9 for a.example before the private window loads the site.
TEST_F(HistoryTest, APrivateWindowReadsTheSitesZoomsButKeepsNone) {
  Start();
  Visit("http://a.example/", "A");
  Key(GDK_KEY_minus, kCtrl);
  form1& hidden = app->NewBrowserWindow();
  FakeEngine& engine = EngineOf(hidden);
  engine.private_window = true;
  engine.Load("http://a.example/", "A");
  EXPECT_DOUBLE_EQ(hidden.WebBrowser1.Zoom(), 0.9);
  hidden.show();
  hidden.present();
  RunPending();
  test::PressKey(GTK_WIDGET(hidden.gobj()), GDK_KEY_minus, kCtrl);
  RunPending();
  EXPECT_DOUBLE_EQ(hidden.WebBrowser1.Zoom(), 0.8);
  // The private window's change to 0.8 stays in that window; the stored zoom is still the 0.9 set
  // from the main window.
  EXPECT_EQ(app->history()->Zoom("a.example"), 0.9);
  engine.Load("http://c.example/", "C");
  test::PressKey(GTK_WIDGET(hidden.gobj()), GDK_KEY_plus, kCtrl | kShift);
  RunPending();
  EXPECT_DOUBLE_EQ(hidden.WebBrowser1.Zoom(), 1.1);
  engine.Load("http://c.example/next", "C");
  // For c.example the private window keeps 1.1 across its own loads, yet nothing is stored for the
  // site.
  EXPECT_DOUBLE_EQ(hidden.WebBrowser1.Zoom(), 1.1) << "its own zoom stays on the site";
  EXPECT_EQ(app->history()->Zoom("c.example"), std::nullopt);
}

TEST_F(HistoryTest, ADamagedHistoryIsMovedAsideWithOneMessage) {
  std::filesystem::create_directories(home / "data");
  // 4096 bytes of 0x01 cannot be read as the history database.
  home.Write("data/history.sqlite", std::string(4096, '\x01'));
  Start();
  // The message may come after Start returns, so the test waits up to five seconds for it.
  WaitUntil([&] { return !messages.shown().empty(); }, std::chrono::seconds(5));
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_THAT(messages.shown()[0].text, HasSubstr("history.sqlite.damaged"));
  EXPECT_EQ(messages.shown()[0].title, "Nimbrel");
  // The damaged file is moved aside unchanged, and a new history is started in its place.
  EXPECT_EQ(home.Read("data/history.sqlite.damaged"), std::string(4096, '\x01'));
  Visit("http://127.0.0.1/fresh", "Fresh");
  EXPECT_EQ(Recorded("fresh").size(), 1u);
  // Another window opening does not repeat the message.
  app->NewBrowserWindow();
  RunPending();
  EXPECT_EQ(messages.shown().size(), 1u) << "told once";
}

}  // namespace
}  // namespace nimbrel::test
