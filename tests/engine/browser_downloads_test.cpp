// Whole browser windows on the real engine: a download a page starts shows in its window, and
// closing the last window while one runs asks first and leaves no partial file.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/app_fixture.h"
#include "support/input.h"
#include "support/loopback.h"

namespace nimbrel::test {
namespace {

using namespace std::chrono_literals;

// Answers each request with the head of a large attachment and its first bytes, then sends
// nothing more until it is destroyed: a download that stays running.
class StallingServer {
 public:
  StallingServer() {
    listener_ = ListenOnLoopback(4, port_);
    if (pipe(stop_) != 0) throw std::runtime_error("cannot make a pipe");
    thread_ = std::thread([this] { Serve(); });
  }
  ~StallingServer() {
    [[maybe_unused]] const ssize_t ignored = write(stop_[1], "x", 1);
    thread_.join();
    close(listener_);
    close(stop_[0]);
    close(stop_[1]);
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/big.iso"; }

 private:
  void Serve() {
    std::vector<int> answered;
    pollfd watched[] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    while (poll(watched, 2, 60000) > 0 && !(watched[1].revents & POLLIN)) {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      char request[4096];
      [[maybe_unused]] const ssize_t got = recv(fd, request, sizeof request, 0);
      const std::string head =
          "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
          "100000000\r\nContent-Disposition: attachment; filename=\"big.iso\"\r\n\r\n";
      const std::string first(65536, 'x');
      send(fd, head.data(), head.size(), MSG_NOSIGNAL);
      send(fd, first.data(), first.size(), MSG_NOSIGNAL);
      answered.push_back(fd);
    }
    for (const int fd : answered) close(fd);
  }

  int listener_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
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
};

TEST_F(BrowserDownloadsTest, TheWindowSaysWhereTheFileWent) {
  server.Route("/get", [](const HttpRequest&) {
    HttpResponse response;
    response.content_type = "application/pdf";
    response.body = std::string(100000, 'p');
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"report.pdf\"");
    return response;
  });
  Open(*main, "/get");
  EXPECT_TRUE(StatusIs(*main, "Downloaded report.pdf to " + Downloads()))
      << main->lblStatus.get_text();
  EXPECT_EQ(FileNames(Downloads()), std::set<std::string>{"report.pdf"});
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
  ASSERT_FALSE(FileNames(Downloads()).empty()) << "the partial file is there";
  messages.Answer(IDYES);
  Close(*main);
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"A download is still running. Quit anyway?"});
  EXPECT_TRUE(app->BrowserWindows().empty());
  EXPECT_TRUE(WaitUntil([&] { return ended; }));
  EXPECT_TRUE(FileNames(Downloads()).empty()) << *FileNames(Downloads()).begin();
}

}  // namespace
}  // namespace nimbrel::test
