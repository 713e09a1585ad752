// The search box: what a search sends, what it keeps, and who gets the Enter key.
#include "browser/search.h"

#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;

// Phrases reads a window's search list through the fixture's Items helper.
class SearchTest : public BrowserTest {
 protected:
  static std::vector<std::string> Phrases(form1& window) { return Items(window.cmbsearch); }
};

TEST_F(SearchTest, EveryTriggerSearchesTheBoxAsTyped) {
  Start();
  WaitShown(*main);
  main->cmbsearch.get_entry()->grab_focus();
  // With the box untouched, Enter searches the placeholder text as a phrase and leaves the box as
  // it is.
  PressKey(*main, GDK_KEY_Return);  // the untouched box
  EXPECT_EQ(main->cmbsearch.get_entry()->get_text(), "Input your search phrase here")
      << "the box never receives the Enter";
  main->cmbsearch.get_entry()->set_text("C# & C++");
  Click(main->Label3);
  main->cmbsearch.get_entry()->set_text("");
  Click(main->Image16);
  main->cmbsearch.get_entry()->set_text("C# & C++");
  // The hidden Search button itself, which Enter presses: no click can reach it.
  main->cmdsearch.clicked();
  // Every trigger searches exactly what the box holds, the empty text included. Each search
  // appends its phrase, and duplicates are kept.
  EXPECT_THAT(EngineOf(*main).Navigations(),
              ElementsAre("about:blank", QueryAddress("Input your search phrase here"),
                          QueryAddress("C# & C++"), QueryAddress(""), QueryAddress("C# & C++")));
  EXPECT_THAT(Phrases(*main),
              ElementsAre("Input your search phrase here", "C# & C++", "", "C# & C++"));
  // Worked example: '#' becomes %23, space %20, '&' %26 and '+' %2B after "/search?hl=en&q=".
  EXPECT_EQ(QueryAddress("C# & C++"), kSearchBase + "/search?hl=en&q=C%23%20%26%20C%2B%2B");
}

TEST_F(SearchTest, OneEnterIsOneSearch) {
  Start();
  main->cmbsearch.get_entry()->grab_focus();
  main->cmbsearch.get_entry()->set_text("grüße");
  PressKey(*main, GDK_KEY_Return);
  // One Enter with non-ASCII text makes one navigation and one phrase. The box keeps both its text
  // and the focus.
  EXPECT_THAT(EngineOf(*main).Navigations(), ElementsAre("about:blank", QueryAddress("grüße")));
  EXPECT_THAT(Phrases(*main), ElementsAre("grüße"));
  EXPECT_EQ(main->cmbsearch.get_entry()->get_text(), "grüße");
  EXPECT_TRUE(main->cmbsearch.get_entry()->is_focus());
}

TEST_F(SearchTest, KeysInTheSearchBoxGiveEnterToTheSearch) {
  Start();
  // No default command at first. A key typed in the search box makes Search the default.
  EXPECT_EQ(main->Default(), DefaultCommand::None);
  main->cmbsearch.get_entry()->grab_focus();
  PressKey(*main, GDK_KEY_x);
  EXPECT_EQ(main->Default(), DefaultCommand::Search);
  EXPECT_EQ(main->cmbsearch.get_entry()->get_text(), "x");  // the focus selected the text
  // Enter pressed outside the two boxes reaches the default command, once.
  main->unset_focus();
  PressKey(*main, GDK_KEY_Return);
  EXPECT_THAT(EngineOf(*main).Navigations(), ElementsAre("about:blank", QueryAddress("x")));
  // A completed navigation switches the default to Go, so the next Enter outside the boxes
  // navigates to Combo1's text.
  EngineOf(*main).NavigateComplete2.emit();
  EXPECT_EQ(main->Default(), DefaultCommand::Go);
  EXPECT_TRUE(main->cmbsearch.get_entry()->is_focus()) << "the search gave it the focus";
  main->Combo1.set_text("typed");
  main->unset_focus();
  PressKey(*main, GDK_KEY_Return);
  EXPECT_EQ(EngineOf(*main).Navigations().back(), "typed");
}

TEST_F(SearchTest, PickingAPhraseDoesNotSearch) {
  Start();
  main->cmbsearch.append("earlier");
  // Picking an entry only fills the box: the navigations stay at the first page.
  main->cmbsearch.set_active(0);
  EXPECT_EQ(main->cmbsearch.get_entry()->get_text(), "earlier");
  EXPECT_THAT(EngineOf(*main).Navigations(), ElementsAre("about:blank"));
}

TEST_F(SearchTest, EachWindowKeepsItsOwnList) {
  Start();
  WaitShown(*main);
  form1& second = app->NewBrowserWindow();
  main->cmbsearch.get_entry()->set_text("first");
  Click(main->Label3);
  EXPECT_THAT(Phrases(*main), ElementsAre("first"));
  // The search in the main window leaves the second window's list empty and its engine on its
  // first page.
  EXPECT_TRUE(Phrases(second).empty());
  EXPECT_THAT(EngineOf(second).Navigations(), ElementsAre("about:blank"));
}

}  // namespace
}  // namespace nimbrel::test
