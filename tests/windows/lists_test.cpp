// The browser window's lists: the quick favorites list, the history offered to the address box,
// and Clear.
#include <filesystem>
#include <functional>

#include "favorites/frmFavorites.h"
#include "support/browser_fixture.h"
#include "support/fifo.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ListsTest : public BrowserTest {
 protected:
  // The items of Combo2, the window's quick favorites list, in display order.
  static std::vector<std::string> QuickList(form1& window) { return Items(window.Combo2); }
};

TEST_F(ListsTest, QuickListComesFromTheApplicationFolderFile) {
  struct Case {
    std::string file;
    std::vector<std::string> items;
  };
  // Each case pairs a file's content with the list expected: blank lines are skipped, a comma
  // splits entries, and a quoted field keeps its comma and loses its quotes.
  const std::vector<Case> cases = {
      {"http://127.0.0.1/a\r\n\r\nhttp://127.0.0.1/b\r\n",
       {"http://127.0.0.1/a", "http://127.0.0.1/b"}},
      {"x,y\r\n", {"x", "y"}},
      {"\"a, quoted\",plain\n", {"a, quoted", "plain"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    home.Write("app/favorites.fav", c.file);
    // A different file in work/ is written too, so the check shows the quick list is read from
    // app/ only.
    home.Write("work/favorites.fav", "not the quick list\r\n");
    Start();
    EXPECT_THAT(QuickList(*main), ElementsAreArray(c.items));
    EXPECT_EQ(main->Combo2.get_entry()->get_text(), "Favorites");
    // Each case ends the app and runs pending events, so the next Start reads the next file
    // afresh.
    app.reset();
    RunPending();
  }
}

TEST_F(ListsTest, QuickListIsKeptAsAListSoThatALongFileFillsFast) {
  home.Write("app/favorites.fav", "a\r\nb\r\n");
  Start();
  // A menu would hold an item per entry, each set with a search through all of them.
  gboolean as_list = FALSE;
  // "appears-as-list" is a GtkComboBox style property; TRUE means its popup is shown as a list
  // rather than a menu.
  gtk_widget_style_get(GTK_WIDGET(main->Combo2.gobj()), "appears-as-list", &as_list, nullptr);
  EXPECT_TRUE(as_list);
  EXPECT_THAT(QuickList(*main), ElementsAre("a", "b"));
}

TEST_F(ListsTest, ClearAnsweredNoChangesNothing) {
  home.Write("app/favorites.fav", "a\r\nb\r\n");
  Start();
  WaitShown(*main);
  // Navigations are copied before the click, so any address sent by Clear would show as a
  // difference.
  const auto navigations = EngineOf(*main).Navigations();
  messages.Answer(IDNO);
  Click(main->Label4);
  // Exactly one box: the question, with no "Favorites Cleared!" after a No.
  ASSERT_EQ(messages.shown().size(), 1u);
  const auto& asked = messages.shown()[0];
  EXPECT_EQ(asked.text, "Are you sure you want to delete your favorites?");
  EXPECT_EQ(asked.title, "Delete Favorites");
  EXPECT_EQ(asked.buttons, Buttons::YesNo);
  EXPECT_EQ(asked.icon, Icon::Question);
  EXPECT_THAT(QuickList(*main), ElementsAre("a", "b"));
  EXPECT_EQ(main->Combo2.get_entry()->get_text(), "Favorites");
  EXPECT_EQ(home.Read("app/favorites.fav"), "a\r\nb\r\n");
  EXPECT_EQ(EngineOf(*main).Navigations(), navigations);
}

TEST_F(ListsTest, ClearAnsweredYesEmptiesThisWindowsListAndTheFile) {
  // Two ways to clear are tried in turn, each in a fresh app, and both must give the same result.
  const struct {
    const char* name;
    std::function<void()> clear;
  } ways[] = {
      {"Label4", [this] { Click(main->Label4); }},
      // Image17 is never shown: no click reaches it.
      {"Image17", [this] { main->Image17_Click(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    home.Write("app/favorites.fav", "a\r\nb\r\n");
    home.Write("work/favorites.fav", "w1\r\nw2\r\n");
    Start();
    // A second window is opened so the test can show that only the clicked window's list is
    // emptied.
    form1& second = app->NewBrowserWindow();
    WaitShown(*main);
    // After this click the app has its favorites loaded, which lets the end of the loop check that
    // they are left unchanged.
    Click(main->Image6);
    ASSERT_TRUE(app->FavoritesLoaded());
    // The count is taken after the window is shown and the favorites loaded, as the base for the
    // one extra navigation checked below.
    const std::size_t navigations = EngineOf(*main).Navigations().size();
    messages.Answer(IDYES);
    way.clear();
    EXPECT_THAT(QuickList(*main), IsEmpty());
    EXPECT_EQ(main->Combo2.get_entry()->get_text(), "Bookmarks");
    // The file stays but is empty.
    EXPECT_EQ(home.Read("app/favorites.fav"), "");
    // The new text raised Combo2_Change once; nothing in it was selected.
    ASSERT_EQ(EngineOf(*main).Navigations().size(), navigations + 1)
        << ::testing::PrintToString(EngineOf(*main).Navigations());
    EXPECT_EQ(EngineOf(*main).Navigations().back(), "");
    EXPECT_THAT(messages.texts(), ElementsAre("Are you sure you want to delete your favorites?",
                                              "Favorites Cleared!"));
    EXPECT_EQ(messages.shown()[1].icon, Icon::Information);
    EXPECT_EQ(messages.shown()[1].title, "Nimbrel");
    // Nothing else is touched.
    EXPECT_THAT(QuickList(second), ElementsAre("a", "b"));
    EXPECT_THAT(app->favorites().Entries(), ElementsAre("w1", "w2"));
    EXPECT_EQ(home.Read("work/favorites.fav"), "w1\r\nw2\r\n");
    // The app is torn down and the scripted box replaced, so the next way starts with no boxes or
    // answers recorded.
    app.reset();
    RunPending();
    messages = ScriptedMessageBox();
  }
}

TEST_F(ListsTest, ClearMakesTheFileWhenItIsMissing) {
  Start();
  WaitShown(*main);
  // With no file present, Clear creates an empty one and still ends with the "Favorites Cleared!"
  // box.
  ASSERT_FALSE(home.Exists("app/favorites.fav"));
  Click(main->Label4);
  ASSERT_TRUE(home.Exists("app/favorites.fav"));
  EXPECT_EQ(home.Read("app/favorites.fav"), "");
  EXPECT_EQ(messages.texts().back(), "Favorites Cleared!");
}

TEST_F(ListsTest, ClearThatCannotReplaceTheFileSaysWhy) {
  // A directory stands where the file should be, so writing the file fails.
  std::filesystem::create_directories(home / "app/favorites.fav");
  Start();
  WaitShown(*main);
  // An item is added first, so the empty list below shows the window is cleared even though the
  // file could not be.
  main->Combo2.append("typed in later");
  Click(main->Label4);
  EXPECT_THAT(QuickList(*main), IsEmpty());
  EXPECT_EQ(main->Combo2.get_entry()->get_text(), "Bookmarks");
  ASSERT_EQ(messages.shown().size(), 2u);
  // The error box names the path and says it is a directory; the directory is left in place and
  // the app keeps running.
  EXPECT_THAT(messages.shown()[1].text, HasSubstr(home / "app/favorites.fav"));
  EXPECT_THAT(messages.shown()[1].text, HasSubstr("directory"));
  EXPECT_EQ(messages.shown()[1].icon, Icon::Error);
  EXPECT_TRUE(std::filesystem::is_directory(home / "app/favorites.fav"));
  EXPECT_FALSE(ended);
}

TEST_F(ListsTest, ChangeNavigatesToTheSelectedPartOfTheText) {
  Start();
  Gtk::Entry& edit = *main->Combo2.get_entry();
  struct Case {
    int from;
    int to;
    std::string sent;
  };
  const std::vector<Case> cases = {
      {0, 0, ""}, {7, 10, "abc"}, {0, -1, "http://abc/d"}, {11, 12, "d"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    edit.set_text("http://abc/d");
    edit.select_region(c.from, c.to);
    // Combo2 is never shown: no key or click reaches it.
    main->Combo2_Change();
    EXPECT_EQ(EngineOf(*main).Navigations().back(), c.sent);
  }
}

// What the address box suggests when "http" is typed into it.
std::vector<std::string> Offered(form1& window) {
  // Focus goes to the address box and its text is cleared before typing, so only the typed "http"
  // decides the suggestions; RunPending lets them update.
  window.Combo1.grab_focus();
  window.Combo1.set_text("");
  TypeText(GTK_WIDGET(window.gobj()), "http");
  RunPending();
  std::vector<std::string> offered;
  for (const Suggestion& suggestion : window.AddressSuggestions.Shown())
    offered.push_back(suggestion.address);
  return offered;
}

TEST_F(ListsTest, HistoryItemsAreOfferedToTheAddressBox) {
  // Two lines give three items: the first line splits at its comma and the second loses its
  // quotes.
  home.Write("app/history.txt",
             "http://127.0.0.1/h1,http://127.0.0.1/h2\r\n\"http://127.0.0.1/h3\"\r\n");
  Start();
  WaitShown(*main);
  EXPECT_THAT(Offered(*main),
              ElementsAre("http://127.0.0.1/h1", "http://127.0.0.1/h2", "http://127.0.0.1/h3"));
}

TEST_F(ListsTest, StartUpWaitsOnNoPipeAndReadsNoDevice) {
  {
    // Named pipes are made at both paths; opening a pipe for reading waits until a writer opens
    // it, so a start-up that opened them would stall, and rescued() reports such a wait.
    FifoWatchdog fifos({home / "app/favorites.fav", home / "app/history.txt"});
    ASSERT_TRUE(fifos.made());
    Start();
    EXPECT_TRUE(WaitUntil([&] { return main->get_visible(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(fifos.rescued()) << "start-up waited on a pipe";
    EXPECT_THAT(QuickList(*main), IsEmpty());
    EXPECT_THAT(Offered(*main), IsEmpty());
    // The app is destroyed inside the block, before the watchdog goes at the closing brace.
    app.reset();
    RunPending();
  }
  std::filesystem::remove(home / "app/favorites.fav");
  std::filesystem::remove(home / "app/history.txt");
  // Links to /dev/zero give files that never end; start-up must still show the window, with both
  // lists empty.
  std::filesystem::create_symlink("/dev/zero", home / "app/favorites.fav");
  std::filesystem::create_symlink("/dev/zero", home / "app/history.txt");
  Start();
  EXPECT_TRUE(main->get_visible());
  EXPECT_THAT(QuickList(*main), IsEmpty());
  EXPECT_THAT(Offered(*main), IsEmpty());
}

}  // namespace
}  // namespace nimbrel::test
