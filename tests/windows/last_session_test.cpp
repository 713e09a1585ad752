// The last session: the open windows' pages kept in a file as they change, offered at the next
// plain start, and left alone by launches with addresses.
#include "session/last_session.h"

#include <filesystem>

#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class LastSessionWindowTest : public BrowserTest {
 protected:
  // The data folder is made here so that Save can write the file before Start runs; session_file
  // is pointed at that same file, under home.
  LastSessionWindowTest() {
    std::filesystem::create_directories(home / "data");
    session_file = home / "data/session";
  }
  // Writes the given pages in the session file's own format, so a test can set what the next start
  // finds.
  void Save(const std::vector<std::string>& pages) { home.Write("data/session", SessionText(pages)); }
  std::vector<std::string> Saved() {
    // A missing file reads as an empty list, so a browser that deletes the file and one that
    // leaves it empty both pass the IsEmpty checks after a normal end.
    return home.Exists("data/session") ? ReadSessionText(home.Read("data/session"))
                                       : std::vector<std::string>{};
  }
  // The main window shows its start-up page, as the engine reports it.
  void ShowStartupPage() {
    // The empty title is enough here; RunPending lets the restore question, which waits for this
    // page, be shown before the test looks.
    EngineOf(*main).Load("about:blank", "");
    RunPending();
  }
  std::vector<std::string> Questions() {
    std::vector<std::string> asked;
    for (const auto& box : messages.shown())
      if (box.text.rfind(kRestoreQuestion, 0) == 0) asked.push_back(box.text);
    return asked;
  }
  std::vector<std::string> ShownAddresses() {
    std::vector<std::string> shown;
    for (form1* window : app->BrowserWindows()) {
      const auto navigations = EngineOf(*window).Navigations();
      // One entry per browser window, in the app's order: the last address its engine was sent, or
      // "" for a window sent none, so the count still equals the number of windows.
      shown.push_back(navigations.empty() ? "" : navigations.back());
    }
    return shown;
  }
};

TEST_F(LastSessionWindowTest, APlainStartAsksOnceTheStartupPageShowsAndYesOpensEachPage) {
  Save({"http://127.0.0.1:9/a", "http://127.0.0.1:9/b", "http://127.0.0.1:9/c"});
  messages.Answer(IDYES);
  // The answer is scripted before Start; the question itself only comes after ShowStartupPage.
  Start();
  // Not before the start-up page has shown.
  EXPECT_THAT(Questions(), IsEmpty());
  ShowStartupPage();
  // RestoreQuestionText(3) builds the expected text from the count of saved pages, here the three
  // saved above.
  ASSERT_THAT(Questions(), ElementsAre(RestoreQuestionText(3)));
  const auto& box = messages.shown().back();
  EXPECT_EQ(box.buttons, Buttons::YesNo);
  EXPECT_EQ(box.icon, Icon::Question);
  EXPECT_EQ(box.title, kAppTitle);
  // The first page in the main window, each further one in a window of its own.
  EXPECT_THAT(ShownAddresses(),
              ElementsAre("http://127.0.0.1:9/a", "http://127.0.0.1:9/b", "http://127.0.0.1:9/c"));
  for (form1* window : app->BrowserWindows()) EXPECT_TRUE(window->get_visible());
}

TEST_F(LastSessionWindowTest, NoStartsAsDesignedAndTheOldPagesAreNotOfferedAgain) {
  Save({"http://127.0.0.1:9/a", "http://127.0.0.1:9/b"});
  messages.Answer(IDNO);
  Start();
  ShowStartupPage();
  ASSERT_THAT(Questions(), ElementsAre(RestoreQuestionText(2)));
  // After No the main window keeps only its start-up page and no other window opens.
  EXPECT_THAT(ShownAddresses(), ElementsAre("about:blank"));
  // Loading a new page rewrites the file; WaitUntil polls for up to five seconds, so the test does
  // not rely on the write happening inside Load.
  EngineOf(*main).Load("http://127.0.0.1:9/now", "Now");
  ASSERT_TRUE(WaitUntil([&] { return Saved() == std::vector<std::string>{"http://127.0.0.1:9/now"}; },
                        std::chrono::seconds(5)))
      << home.Read("data/session");
}

TEST_F(LastSessionWindowTest, MoreThanTwentyPagesOfferTheFirstTwenty) {
  std::vector<std::string> pages;
  // Thirty pages, numbered 0 to 29; the question names 20, and the windows show pages 0 through 19
  // in saved order.
  for (int i = 0; i < 30; ++i) pages.push_back("http://127.0.0.1:9/" + std::to_string(i));
  Save(pages);
  Start();
  ShowStartupPage();
  ASSERT_THAT(Questions(), ElementsAre(RestoreQuestionText(20)));
  EXPECT_THAT(ShownAddresses(), ElementsAreArray(pages.begin(), pages.begin() + 20));
}

TEST_F(LastSessionWindowTest, ALaunchWithAddressesDoesNotAskAndKeepsThePagesForThePlainStartAfter) {
  Save({"http://127.0.0.1:9/old"});
  Start({"http://127.0.0.1:9/handed"});
  // The handed page loads in the main window and is added after the old page in the file, not in
  // its place.
  EngineOf(*main).Load("http://127.0.0.1:9/handed", "Handed");
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Saved() == std::vector<std::string>{"http://127.0.0.1:9/old", "http://127.0.0.1:9/handed"};
      },
      std::chrono::seconds(5)))
      << home.Read("data/session");
  EXPECT_THAT(Questions(), IsEmpty());
  // A normal end: this run's pages go, the old ones wait for a plain start.
  Close(*main);
  ASSERT_TRUE(ended);
  EXPECT_THAT(Saved(), ElementsAre("http://127.0.0.1:9/old"));
  // The first app is destroyed and its pending events run before the second Start, so the second
  // run reads the file as the first one left it.
  app.reset();
  RunPending();

  messages.Answer(IDYES);
  Start();
  ShowStartupPage();
  EXPECT_THAT(Questions(), ElementsAre(RestoreQuestionText(1)));
  EXPECT_THAT(ShownAddresses(), ElementsAre("http://127.0.0.1:9/old"));
}

TEST_F(LastSessionWindowTest, TheFileFollowsTheWindowsAndANormalEndLeavesNothingToRestore) {
  Start();
  ShowStartupPage();
  EXPECT_THAT(Questions(), IsEmpty());  // nothing was saved
  EngineOf(*main).Load("http://127.0.0.1:9/one", "One");
  // OpenBrowserWindow returns the new window or nullptr, which the next check rules out.
  form1* second = app->OpenBrowserWindow("http://127.0.0.1:9/two");
  ASSERT_NE(second, nullptr);
  EngineOf(*second).Load("http://127.0.0.1:9/two", "Two");
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Saved() == std::vector<std::string>{"http://127.0.0.1:9/one", "http://127.0.0.1:9/two"};
      },
      std::chrono::seconds(5)))
      << home.Read("data/session");
  // A window closed leaves the session within a second.
  Close(*second);
  ASSERT_TRUE(WaitUntil([&] { return Saved() == std::vector<std::string>{"http://127.0.0.1:9/one"}; },
                        std::chrono::seconds(5)));
  // After the last window closes nothing is left to restore, so the next plain start asks nothing.
  Close(*main);
  ASSERT_TRUE(ended);
  EXPECT_THAT(Saved(), IsEmpty());
  app.reset();
  RunPending();
  Start();
  ShowStartupPage();
  EXPECT_THAT(Questions(), IsEmpty());
}

TEST_F(LastSessionWindowTest, ADamagedFileStartsAsDesigned) {
  // The explicit length of 17 keeps the embedded zero bytes; built from the literal alone, the
  // string would stop at the first zero. The content is no valid session, and the start must still
  // go on with no question and only the start-up page.
  home.Write("data/session", std::string("\x89PNG\r\n\x1a\n\0\0garbage", 17));
  Start();
  ShowStartupPage();
  EXPECT_THAT(Questions(), IsEmpty());
  EXPECT_THAT(ShownAddresses(), ElementsAre("about:blank"));
}

}  // namespace
}  // namespace nimbrel::test
