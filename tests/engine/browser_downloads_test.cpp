// Whole browser windows on the real engine: a download a page starts shows in its window, and
// closing the last window while one runs asks first and leaves no partial file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "downloads/frmDownloads.h"
#include "engine/app_fixture.h"
#include "support/input.h"
#include "support/raw_server.h"

namespace nimbrel::test {
namespace {

using namespace std::chrono_literals;

// Answers each request with the head of a large attachment and its first bytes, then sends
// nothing more until it is destroyed: a download that stays running.
class StallingServer : public RawServer {
 public:
  StallingServer()
      : RawServer([](int fd, const Pause&) {
          Send(fd,
               "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
               "100000000\r\nContent-Disposition: attachment; filename=\"big.iso\"\r\n\r\n" +
                   std::string(65536, 'x'));
        }) {}
  std::string Url() const { return RawServer::Url("/big.iso"); }
};

class BrowserDownloadsTest : public BrowserOnEngineTest {
 protected:
  BrowserDownloadsTest() : BrowserOnEngineTest(Setup{.downloads_in_home = true}) {}

  bool StatusIs(form1& window, const std::string& text) {
    return WaitUntil([&] { return window.lblStatus.get_text() == text; }, 30s);
  }
  bool Downloading(form1& window) {
    return WaitUntil([&] { return window.lblStatus.get_text().find("Downloading big.iso: ") == 0; },
                     30s);
  }
  void Close(Gtk::Window& window) {
    PressCloseBox(GTK_WIDGET(window.gobj()));
    RunPending();
  }
  // A PDF of 100,000 bytes at `path`, sent as an attachment named `name`.
  void ServePdf(const std::string& path, const std::string& name) {
    server.Route(path, [name](const HttpRequest&) {
      HttpResponse response;
      response.content_type = "application/pdf";
      response.body = std::string(100000, 'p');
      response.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
      return response;
    });
  }
};

TEST_F(BrowserDownloadsTest, TheWindowSaysWhereTheFileWent) {
  ServePdf("/get", "report.pdf");
  Open(*main, "/get");
  EXPECT_TRUE(StatusIs(*main, "Downloaded report.pdf to " + Downloads()))
      << main->lblStatus.get_text();
  EXPECT_EQ(FileNames(Downloads()), std::set<std::string>{"report.pdf"});
}

TEST_F(BrowserDownloadsTest, APrivateWindowsDownloadGoesToTheDownloadFolderToo) {
  ServePdf("/get", "private.pdf");
  ASSERT_TRUE(Shows(*main, "Start"));
  Open(*main, "/get");
  ASSERT_TRUE(StatusIs(*main, "Downloaded private.pdf to " + Downloads()))
      << main->lblStatus.get_text();
  PressKey(GTK_WIDGET(main->gobj()), GDK_KEY_N, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  form1& secret = *app->BrowserWindows().back();
  ASSERT_TRUE(secret.WebBrowser1.Private());
  Open(secret, "/get");
  EXPECT_TRUE(StatusIs(secret, "Downloaded private (1).pdf to " + Downloads()))
      << secret.lblStatus.get_text();
  EXPECT_EQ(FileNames(Downloads()), (std::set<std::string>{"private.pdf", "private (1).pdf"}));
  // The session's list has both, each under an id of its own though their contexts differ.
  const auto& items = app->downloads().items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_NE(items[0].id, items[1].id);
}

TEST_F(BrowserDownloadsTest, ClosingTheLastWindowAsksAndNoKeepsTheDownload) {
  StallingServer stalling;
  OpenUrl(*main, stalling.Url());
  ASSERT_TRUE(Downloading(*main)) << main->lblStatus.get_text();
  messages.Answer(IDNO);
  Close(*main);
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"A download is still running. Quit anyway?"});
  EXPECT_EQ(app->BrowserWindows(), std::vector<form1*>{main});
  EXPECT_EQ(main->WebBrowser1.DownloadsRunning(), 1);
  EXPECT_FALSE(ended);
}

TEST_F(BrowserDownloadsTest, YesCancelsTheDownloadRemovesItsFileAndCloses) {
  StallingServer stalling;
  OpenUrl(*main, stalling.Url());
  ASSERT_TRUE(Downloading(*main)) << main->lblStatus.get_text();
  // WebKit's network process makes the partial file a moment after the download is named.
  ASSERT_TRUE(WaitUntil([&] { return !FileNames(Downloads()).empty(); }))
      << "the partial file is there";
  messages.Answer(IDYES);
  Close(*main);
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"A download is still running. Quit anyway?"});
  EXPECT_TRUE(app->BrowserWindows().empty());
  EXPECT_TRUE(WaitUntil([&] { return ended; }));
  EXPECT_TRUE(FileNames(Downloads()).empty()) << *FileNames(Downloads()).begin();
}

// Quitting ends every download, whichever kind of window was the last: a private window closing
// last asks for the other windows' download too, and Yes leaves no partial file of it.
TEST_F(BrowserDownloadsTest, ALastPrivateWindowAsksForTheOtherWindowsDownloads) {
  StallingServer stalling;
  OpenUrl(*main, stalling.Url());
  ASSERT_TRUE(Downloading(*main)) << main->lblStatus.get_text();
  PressKey(GTK_WIDGET(main->gobj()), GDK_KEY_N, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  form1& secret = *app->BrowserWindows().back();
  ASSERT_TRUE(secret.WebBrowser1.Private());
  Close(*main);  // another window stays: the download goes on
  EXPECT_TRUE(messages.texts().empty());
  ASSERT_EQ(app->BrowserWindows(), std::vector<form1*>{&secret});

  messages.Answer(IDNO);
  Close(secret);
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"A download is still running. Quit anyway?"});
  EXPECT_EQ(app->BrowserWindows(), std::vector<form1*>{&secret});
  EXPECT_EQ(secret.WebBrowser1.SessionDownloadsRunning(), 1);

  messages.Answer(IDYES);
  Close(secret);
  EXPECT_TRUE(WaitUntil([&] { return ended; }));
  EXPECT_TRUE(FileNames(Downloads()).empty()) << *FileNames(Downloads()).begin();
}

// The user stops a download that trickles in from its row in the Downloads window: the window
// says it was cancelled, and nothing of it is left in the folder.
TEST_F(BrowserDownloadsTest, CancelInTheDownloadsWindowStopsATricklingDownload) {
  RawServer trickle(TrickleAFile);
  OpenUrl(*main, trickle.Url("/trickle.zip"));
  ASSERT_TRUE(WaitUntil(
      [&] { return main->lblStatus.get_text().find("Downloading trickle.zip: ") == 0; }, 30s))
      << main->lblStatus.get_text();
  ASSERT_TRUE(WaitUntil([&] { return !FileNames(Downloads()).empty(); })) << "a partial file";
  Click(GTK_WIDGET(main->lblStatus.gobj()));
  ASSERT_TRUE(app->DownloadsWindowLoaded());
  frmDownloads& window = app->downloads_window();
  ASSERT_TRUE(WaitUntil([&] { return window.get_visible() && window.cmdCancel.is_sensitive(); }));
  Click(GTK_WIDGET(window.cmdCancel.gobj()));
  EXPECT_TRUE(StatusIs(*main, "Download cancelled: trickle.zip")) << main->lblStatus.get_text();
  EXPECT_TRUE(WaitUntil([&] { return window.Rows().front().progress == "Cancelled"; }));
  EXPECT_FALSE(window.cmdCancel.is_sensitive());
  EXPECT_EQ(main->WebBrowser1.DownloadsRunning(), 0);
  EXPECT_TRUE(FileNames(Downloads()).empty()) << *FileNames(Downloads()).begin();
}

// A download outlives the pop-up window whose page started it: its end is told in a window
// that is still there.
TEST_F(BrowserDownloadsTest, ADownloadWhoseWindowClosedIsToldInAnother) {
  StallingServer stalling;
  form1* popup = app->OpenBrowserWindow(stalling.Url());
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(Downloading(*popup)) << popup->lblStatus.get_text();
  Close(*popup);
  ASSERT_EQ(app->BrowserWindows(), std::vector<form1*>{main});
  ASSERT_EQ(main->WebBrowser1.DownloadsRunning(), 1);
  main->WebBrowser1.CancelDownload(app->downloads().items().front().id);
  EXPECT_TRUE(StatusIs(*main, "Download cancelled: big.iso")) << main->lblStatus.get_text();
  EXPECT_EQ(app->downloads().Running(), 0);
}

}  // namespace
}  // namespace nimbrel::test
