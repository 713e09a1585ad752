// The history on the real engine: each page a window shows is recorded under its final address
// with its title; our own pages, about: and data: addresses are not.
#include <map>

#include "engine/app_fixture.h"
#include "engine_fixture.h"
#include "history/history_store.h"
#include "support/https_server.h"

namespace nimbrel::test {
namespace {

using namespace std::chrono_literals;

class HistoryOnEngineTest : public BrowserOnEngineTest {
 protected:
  HistoryOnEngineTest() : BrowserOnEngineTest(Setup{.start_now = false}) {
    server.Route("/moved", [this](const HttpRequest&) {
      HttpResponse moved;
      moved.status = 302;
      moved.headers = {{"Location", server.Url("/target.html")}};
      return moved;
    });
    server.Route("/target.html", "text/html",
                 "<html><head><title>Target</title></head><body>here</body></html>");
    server.Route("/late.html", "text/html",
                 "<html><head><title>Early</title></head><body onload=\"setTimeout(() => "
                 "document.title = 'Late', 50)\">late</body></html>");
  }
  static WebKitWebView* ViewOf(form1& window) {
    return dynamic_cast<WebKitEngine&>(window.WebBrowser1).view();
  }
  bool HasElement(form1& window, const std::string& id) {
    const std::string script = "String(!!document.getElementById('" + id + "'))";
    return WaitUntil([&] { return RunScript(ViewOf(window), script) == "true"; }, 30s);
  }
  // Every recorded page whose address or title holds `word`, with its title.
  std::map<std::string, std::string> Recorded(const std::string& word) {
    app->history()->Flush();
    std::map<std::string, std::string> pages;
    for (const HistoryPage& page : app->history()->Suggest(word, 100))
      pages[page.address] = page.title;
    return pages;
  }
};

TEST_F(HistoryOnEngineTest, PagesAreRecordedUnderTheirFinalAddressWithTheirTitles) {
  Start("/start.html");
  ASSERT_TRUE(Shows(*main, "Start"));
  Open(*main, "/moved");
  ASSERT_TRUE(Shows(*main, "Target"));
  Open(*main, "/late.html");
  ASSERT_TRUE(Shows(*main, "Late"));
  OpenUrl(*main, "data:text/html,<title>Data</title>127.0.0.1");
  ASSERT_TRUE(Shows(*main, "Data"));
  OpenUrl(*main, "about:blank");
  ASSERT_TRUE(WaitUntil([&] { return main->Combo1.get_text() == "about:blank"; }, 30s));
  EXPECT_EQ(Recorded("127.0.0.1"), (std::map<std::string, std::string>{
                                       {server.Url("/start.html"), "Start"},
                                       {server.Url("/target.html"), "Target"},
                                       {server.Url("/late.html"), "Late"},
                                   }));
  EXPECT_TRUE(Recorded("data").empty());
  EXPECT_TRUE(Recorded("about").empty());
}

TEST_F(HistoryOnEngineTest, OurOwnPagesAreNotRecorded) {
  HttpsServer secure("<html><head><title>Secure</title></head><body>secret</body></html>");
  const std::string address = secure.Url("/page.html");
  Start("/start.html");
  ASSERT_TRUE(Shows(*main, "Start"));
  // The certificate page stands for the address: nothing of it is recorded.
  OpenUrl(*main, address);
  ASSERT_TRUE(Shows(*main, address));
  ASSERT_TRUE(HasElement(*main, "continue"));
  EXPECT_EQ(Recorded("https").count(address), 0u);
  // Once the user goes on, the page itself is.
  RunScript(ViewOf(*main), "document.getElementById('continue').click()");
  ASSERT_TRUE(Shows(*main, "Secure"));
  EXPECT_EQ(Recorded("https")[address], "Secure");
}

}  // namespace
}  // namespace nimbrel::test
