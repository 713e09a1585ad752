// How a browser window shows the file downloads its pages start, and asks before the last
// window closes on running ones.
#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

using State = DownloadState;

// Builds one piece of download news with the folder fixed at /home/me/Downloads and no reason
// unless given; a total of -1 is how these tests give a download whose size is unknown, which the
// status then shows in bytes.
DownloadNews News(State state, int id, const std::string& name, std::int64_t received,
                  std::int64_t total, const std::string& reason = "") {
  DownloadNews news;
  news.state = state;
  news.id = id;
  news.name = name;
  news.folder = "/home/me/Downloads";
  news.received = received;
  news.total = total;
  news.reason = reason;
  return news;
}

using DownloadFeedbackTest = BrowserTest;

TEST_F(DownloadFeedbackTest, StatusAndBarFollowEachDownloadToItsEnd) {
  Start();
  FakeEngine& engine = EngineOf(*main);
  // Loading a page first means the bar starts hidden, so the first download step shows it.
  engine.Load("http://site/", "Site");  // the page's load hid the bar
  ASSERT_FALSE(main->ProgressBar1.Visible());

  struct Step {
    DownloadNews news;
    std::string status;
    bool bar_shown;
    float bar_value;  // when shown
  };
  // The percentage is received over total, so 420 of 1000 gives 42% and a bar value of 42. The
  // Complete step carries a different name, report (1).pdf, and the status shows that name with
  // the folder.
  const Step steps[] = {
      {News(State::Receiving, 1, "report.pdf", 0, 1000), "Downloading report.pdf: 0%", true, 0},
      {News(State::Receiving, 1, "report.pdf", 420, 1000), "Downloading report.pdf: 42%", true, 42},
      {News(State::Receiving, 1, "report.pdf", 1000, 1000), "Downloading report.pdf: 100%", true,
       100},
      {News(State::Complete, 1, "report (1).pdf", 1000, 1000),
       "Downloaded report (1).pdf to /home/me/Downloads", false, 0},
      {News(State::Receiving, 2, "movie.mkv", 300, 1000), "Downloading movie.mkv: 30%", true, 30},
      {News(State::Cancelled, 2, "movie.mkv", 300, 1000), "Download cancelled: movie.mkv", false,
       0},
  };
  // The steps run in order against one window, so each step's expectations rest on the news sent
  // before it.
  for (const auto& step : steps) {
    engine.FileDownload.emit(step.news);
    EXPECT_EQ(main->lblStatus.get_text(), step.status);
    EXPECT_EQ(main->ProgressBar1.Visible(), step.bar_shown) << step.status;
    // The bar's maximum and value are only checked while it is shown.
    if (step.bar_shown) {
      EXPECT_EQ(main->ProgressBar1.Max(), 100) << step.status;
      EXPECT_EQ(main->ProgressBar1.Value(), step.bar_value) << step.status;
    }
  }
}

// With a total of -1, the received count is shown as bytes and no percentage is worked out. A
// failure puts the engine's reason after the name.
TEST_F(DownloadFeedbackTest, UnknownSizeShowsBytesAndFailureShowsTheReason) {
  Start();
  FakeEngine& engine = EngineOf(*main);
  engine.FileDownload.emit(News(State::Receiving, 4, "stream.bin", 0, -1));
  EXPECT_EQ(main->lblStatus.get_text(), "Downloading stream.bin: 0 bytes");
  engine.FileDownload.emit(News(State::Receiving, 4, "stream.bin", 123456, -1));
  EXPECT_EQ(main->lblStatus.get_text(), "Downloading stream.bin: 123456 bytes");
  engine.FileDownload.emit(News(State::Failed, 4, "stream.bin", 123456, -1,
                                "the connection ended after 123456 of 200000 bytes"));
  EXPECT_EQ(main->lblStatus.get_text(),
            "Download failed: stream.bin: the connection ended after 123456 of 200000 bytes");
}

// The status follows whichever download sent news last. b.zip at 50 of 200 shows 25%, and the bar
// takes that value too.
TEST_F(DownloadFeedbackTest, SeveralAtOnceShowTheLatestAndTheBarStaysWhileOneRuns) {
  Start();
  FakeEngine& engine = EngineOf(*main);
  engine.Load("http://site/", "Site");
  engine.FileDownload.emit(News(State::Receiving, 1, "a.zip", 0, 100));
  engine.FileDownload.emit(News(State::Receiving, 2, "b.zip", 0, 200));
  engine.FileDownload.emit(News(State::Receiving, 1, "a.zip", 50, 100));
  EXPECT_EQ(main->lblStatus.get_text(), "Downloading a.zip: 50%");
  engine.FileDownload.emit(News(State::Receiving, 2, "b.zip", 50, 200));
  EXPECT_EQ(main->lblStatus.get_text(), "Downloading b.zip: 25%");
  EXPECT_EQ(main->ProgressBar1.Value(), 25);

  // a.zip ending hides nothing while b.zip is still running. The bar goes only once no download
  // runs.
  engine.FileDownload.emit(News(State::Complete, 1, "a.zip", 100, 100));
  EXPECT_EQ(main->lblStatus.get_text(), "Downloaded a.zip to /home/me/Downloads");
  EXPECT_TRUE(main->ProgressBar1.Visible()) << "b.zip still runs";
  // The status shows a Failed download's reason as it is, even when that reason reads "cancelled",
  // rather than the Cancelled wording.
  engine.FileDownload.emit(News(State::Failed, 2, "b.zip", 60, 200, "cancelled"));
  EXPECT_EQ(main->lblStatus.get_text(), "Download failed: b.zip: cancelled");
  EXPECT_FALSE(main->ProgressBar1.Visible());
}

// main's status is set to a marker first, so if that text is unchanged afterwards, the second
// window's news never reached main.
TEST_F(DownloadFeedbackTest, NewsReachesOnlyTheWindowWhosePageStartedIt) {
  Start();
  form1& second = app->NewBrowserWindow();
  RunPending();
  main->lblStatus.set_text("main's own");
  EngineOf(second).FileDownload.emit(News(State::Receiving, 1, "x.iso", 10, 100));
  EXPECT_EQ(second.lblStatus.get_text(), "Downloading x.iso: 10%");
  EXPECT_EQ(main->lblStatus.get_text(), "main's own");
}

using QuitWithDownloadsTest = BrowserTest;

// Only the last window asks, and only while its engine counts a running download.
TEST_F(QuitWithDownloadsTest, NoKeepsTheLastWindowOpenAndTheDownloadsRunning) {
  Start();
  EngineOf(*main).downloads_running = 1;
  // The answer is queued before Close because the box is shown while the close runs.
  messages.Answer(IDNO);
  Close(*main);

  ASSERT_EQ(messages.shown().size(), 1u);
  const auto& box = messages.shown()[0];
  EXPECT_EQ(box.text, "A download is still running. Quit anyway?");
  EXPECT_EQ(box.buttons, Buttons::YesNo);
  EXPECT_EQ(box.icon, Icon::Question);
  EXPECT_EQ(box.title, "Nimbrel");
  EXPECT_FALSE(ended);
  EXPECT_EQ(app->BrowserWindows().size(), 1u);
  EXPECT_TRUE(main->get_visible());
  EXPECT_EQ(EngineOf(*main).downloads_running, 1);
  // Answering No must neither close the window nor ask the engine to cancel.
  EXPECT_THAT(EngineOf(*main).calls, ::testing::Not(::testing::Contains("CancelDownloads")));
}

TEST_F(QuitWithDownloadsTest, YesCancelsTheDownloadsAndCloses) {
  Start();
  FakeEngine& engine = EngineOf(*main);
  // Two running downloads still bring up the one question text checked below.
  engine.downloads_running = 2;
  messages.Answer(IDYES);
  // The closed window, and with it its engine, would go once the close has run: the test still
  // reads what the engine was asked.
  const auto closed = app->Keep(*main);
  Close(*main);

  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"A download is still running. Quit anyway?"});
  EXPECT_THAT(engine.calls, ::testing::Contains("CancelDownloads"));
  EXPECT_TRUE(app->BrowserWindows().empty());
  // The application ends after the close returns, so the test waits for the flag rather than
  // reading it at once.
  EXPECT_TRUE(WaitUntil([&] { return ended; }));
}

TEST_F(QuitWithDownloadsTest, NoQuestionWithoutDownloadsOrWhileAnotherWindowStays) {
  Start();
  form1& second = app->NewBrowserWindow();
  second.show();
  RunPending();
  EngineOf(*main).downloads_running = 1;
  EngineOf(second).downloads_running = 1;
  Close(second);  // the main window stays: the downloads go on
  EXPECT_TRUE(messages.shown().empty());
  EXPECT_EQ(app->BrowserWindows(), std::vector<form1*>{main});

  // With no downloads counted, closing the last window ends the application without a question.
  EngineOf(*main).downloads_running = 0;
  Close(*main);
  EXPECT_TRUE(messages.shown().empty());
  EXPECT_TRUE(WaitUntil([&] { return ended; }));
}

// The private windows' downloads run in their own web context, which goes with the last of them.
TEST_F(QuitWithDownloadsTest, TheLastPrivateWindowAsksWhileItsDownloadsRun) {
  // Both private windows share one download context, so only closing the last of them asks, and
  // with its own wording.
  Start();
  form1* first = app->OpenBrowserWindow(std::nullopt, /*private_window=*/true);
  form1* second = app->OpenBrowserWindow(std::nullopt, /*private_window=*/true);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  RunPending();
  EngineOf(*first).downloads_running = 1;
  EngineOf(*second).downloads_running = 1;
  Close(*first);  // another private window stays: the downloads go on
  EXPECT_TRUE(messages.shown().empty());
  ASSERT_EQ(app->BrowserWindows().size(), 2u);

  // second is now the last private window; answering No keeps it, so main and second both remain.
  messages.Answer(IDNO);
  Close(*second);
  EXPECT_EQ(messages.texts(), std::vector<std::string>{
                                  "A download of the private windows is still running. Close "
                                  "anyway?"});
  EXPECT_EQ(app->BrowserWindows().size(), 2u);
  EXPECT_THAT(EngineOf(*second).calls, ::testing::Not(::testing::Contains("CancelDownloads")));

  messages.Answer(IDYES);
  // Keep holds the window and its engine past the close, so the cancel call can still be read from
  // them.
  const auto closed = app->Keep(*second);
  Close(*second);
  EXPECT_THAT(EngineOf(*second).calls, ::testing::Contains("CancelDownloads"));
  EXPECT_EQ(app->BrowserWindows(), std::vector<form1*>{main});
  // The windows that are not private do not ask for the private windows' downloads.
  EXPECT_THAT(EngineOf(*main).calls, ::testing::Not(::testing::Contains("CancelDownloads")));
}

}  // namespace
}  // namespace nimbrel::test
