// Loading pages: the notifications a window sees, history, addresses and failures.
#include <glibmm/exceptionhandler.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine_fixture.h"
#include "platform/failure.h"

namespace nimbrel::test {
namespace {

using NavigationTest = EngineTest;

TEST_F(NavigationTest, OneLoadRaisesItsNotificationsInOrder) {
  const std::string url = Page("/a.html", "Page A", "<p>hello</p>");
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, url, "Page A"));

  const Recorder& r = shown->recorder;
  SCOPED_TRACE(r.Dump());
  ASSERT_FALSE(r.events.empty());
  EXPECT_EQ(r.events.front(), "DownloadBegin");
  EXPECT_EQ(r.Count("DownloadBegin"), 1);
  // The loading status is the first status of all; no other status text comes before it.
  EXPECT_EQ(r.Find("Status Loading "), r.Find("Status "));
  EXPECT_EQ(r.events[r.Find("Status Loading ")], "Status Loading " + url + "…");
  const int first_progress = r.Find("Progress ");
  // Greater than 0 because index 0 holds DownloadBegin.
  ASSERT_GT(first_progress, 0);
  int last_progress = first_progress;
  // Each Find starts just after the last hit, so the loop ends with the index of the final
  // progress event.
  for (int i = first_progress; (i = r.Find("Progress ", i + 1)) >= 0;) last_progress = i;
  EXPECT_EQ(r.events[last_progress], "Progress 100/100");
  const int done = r.Find("Status Done");
  const int complete = r.Find("NavigateComplete2");
  ASSERT_GE(done, 0);
  EXPECT_LT(last_progress, complete);
  EXPECT_LT(done, complete);
  // Once, at the finish; a title that came after it is a title change only.
  EXPECT_EQ(r.Count("NavigateComplete2"), 1);
  EXPECT_LE(r.Count("TitleChange"), 1);
  // Whatever follows the completion may only be the late title change.
  for (int i = complete + 1; i < r.size(); ++i) EXPECT_EQ(r.events[i], "TitleChange");
  EXPECT_EQ(shown->engine->LocationURL(), url);
}

TEST_F(NavigationTest, PageWithoutTitleIsNamedByItsAddress) {
  server.Route("/plain.html", "text/html", "<p>no title here</p>");
  auto shown = Show();
  // A new engine that has loaded nothing reports an empty address and an empty name.
  EXPECT_EQ(shown->engine->LocationURL(), "");
  EXPECT_EQ(shown->engine->LocationName(), "");
  ASSERT_TRUE(Load(*shown, server.Url("/plain.html")));
  EXPECT_EQ(shown->engine->LocationURL(), server.Url("/plain.html"));
  // With no <title>, the name falls back to the address.
  EXPECT_EQ(shown->engine->LocationName(), server.Url("/plain.html"));
}

TEST_F(NavigationTest, TitlesSetAfterTheFinishAreTitleChangesNotNavigations) {
  server.Route("/late.html", "text/html", "<p>title comes later</p>");
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, server.Url("/late.html")));
  // Before the script sets a title, the name is still the address.
  ASSERT_EQ(shown->engine->LocationName(), server.Url("/late.html"));
  const Recorder& r = shown->recorder;

  // Every later title is reported, however often the page changes it.
  for (const std::string title : {"Late", "Later"}) {
    const int from = r.size();
    RunScript(shown->view(), "document.title = '" + title + "'");
    ASSERT_TRUE(WaitUntil([&] { return r.Find("TitleChange", from) >= 0; }, kLoadTimeout))
        << r.Dump();
    EXPECT_EQ(shown->engine->LocationName(), title);
  }
  // Lets any events still queued arrive, so a late NavigateComplete2 from a title change would be
  // counted.
  RunPending();
  EXPECT_EQ(r.Count("NavigateComplete2"), 1) << r.Dump();
  EXPECT_EQ(shown->engine->LocationURL(), server.Url("/late.html"));
}

TEST_F(NavigationTest, HistoryEndsChangeNothingAndFail) {
  const std::string a = Page("/a.html", "A");
  const std::string b = Page("/b.html", "B");
  auto shown = Show();
  BrowserEngine& engine = *shown->engine;
  const Recorder& r = shown->recorder;
  ASSERT_TRUE(Load(*shown, a, "A"));

  // With no history on either side, GoBack and GoForward throw Failure instead of doing nothing.
  EXPECT_THROW(engine.GoBack(), Failure);
  EXPECT_THROW(engine.GoForward(), Failure);
  ASSERT_TRUE(Load(*shown, b, "B"));
  EXPECT_THROW(engine.GoForward(), Failure);
  // Nothing was loaded between the first page and the second.
  EXPECT_EQ(r.Count("DownloadBegin"), 2) << r.Dump();
  EXPECT_EQ(server.RequestCount("/a.html"), 1);
  EXPECT_EQ(engine.LocationURL(), b);

  int from = r.size();
  // Going back raises a full load, so by the end the count is 4: two loads, one back and one
  // forward.
  engine.GoBack();
  ASSERT_TRUE(WaitUntil([&] { return engine.LocationName() == "A"; }, kLoadTimeout));
  ASSERT_TRUE(Completes(*shown, from));
  EXPECT_EQ(engine.LocationURL(), a);
  // Back from the first page throws again and leaves the address as it was.
  EXPECT_THROW(engine.GoBack(), Failure);
  EXPECT_EQ(engine.LocationURL(), a);

  from = r.size();
  engine.GoForward();
  ASSERT_TRUE(WaitUntil([&] { return engine.LocationName() == "B"; }, kLoadTimeout));
  ASSERT_TRUE(Completes(*shown, from));
  EXPECT_EQ(engine.LocationURL(), b);
  EXPECT_EQ(r.Count("DownloadBegin"), 4);
}

TEST_F(NavigationTest, SameDocumentAddressChangesCompleteANavigation) {
  const std::string url =
      Page("/doc.html", "Doc", "<a id='to-part' href='#part'>part</a><p id='part'>here</p>");
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, url, "Doc"));
  const struct {
    const char* script;
    std::string address;
  } steps[] = {
      {"document.getElementById('to-part').click()", url + "#part"},
      {"history.pushState({}, '', '/pushed')", server.Url("/pushed")},
  };
  // A fragment link and pushState each change the address and raise NavigateComplete2 without a
  // new DownloadBegin. The pushed path is never requested from the server.
  for (const auto& step : steps) {
    const int from = shown->recorder.size();
    RunScript(shown->view(), step.script);
    ASSERT_TRUE(Completes(*shown, from)) << step.script;
    EXPECT_EQ(shown->engine->LocationURL(), step.address);
  }
  EXPECT_EQ(shown->recorder.Count("DownloadBegin"), 1) << "no new load: " << shown->recorder.Dump();
  EXPECT_EQ(server.RequestCount("/pushed"), 0);
}

TEST_F(NavigationTest, StoppedLoadCompletesWithoutAFailure) {
  // The server holds this answer until `slow` is destroyed, so the load is still pending when Stop
  // runs. Declared before `shown`, it outlives the engine and releases the held request before the
  // fixture's server stops.
  const HeldPage slow(server, "/slow.html", "<title>Slow</title>");

  auto shown = Show();
  shown->engine->Navigate(server.Url("/slow.html"));
  // Waits until the request reaches the server, so Stop cuts off a load in flight and not one
  // still unsent.
  ASSERT_TRUE(WaitUntil([&] { return server.RequestCount("/slow.html") == 1; }, kLoadTimeout));
  shown->engine->Stop();
  // Starting from event 0 searches the whole log.
  ASSERT_TRUE(Completes(*shown, 0));
  const Recorder& r = shown->recorder;
  EXPECT_EQ(r.Find("Status Could not load"), -1) << r.Dump();
  EXPECT_LT(r.Find("DownloadBegin"), r.Find("NavigateComplete2"));
}

// A port of 127.0.0.1 with nothing listening on it.
int ClosedPort() {
  // Binds to port 0, which the zeroed address holds, so the kernel picks a free port. getsockname
  // reads that port back, and closing the socket leaves nothing listening on it.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

TEST_F(NavigationTest, FailedLoadTellsWhyAndStillCompletes) {
  const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  auto shown = Show();
  // Load succeeds on this failing address because, with no title given, it waits only for
  // DownloadBegin and then NavigateComplete2.
  ASSERT_TRUE(Load(*shown, url));
  const Recorder& r = shown->recorder;
  SCOPED_TRACE(r.Dump());
  const int failure = r.Find("Status Could not load " + url + ": ");
  ASSERT_GE(failure, 0);
  // The event must be longer than its prefix, because the reason for the failure follows the
  // colon.
  EXPECT_GT(r.events[failure].size(), std::string("Status Could not load " + url + ": ").size())
      << "a reason follows";
  EXPECT_LT(failure, r.Find("NavigateComplete2"));
  EXPECT_EQ(r.Count("NavigateComplete2"), 1);
  // A failed load completes without the "Done" status.
  EXPECT_FALSE(r.Has("Status Done"));
  // The address box keeps what the user asked for.
  EXPECT_EQ(shown->engine->LocationURL(), url);
  EXPECT_EQ(shown->engine->LocationName(), url);
}

TEST_F(NavigationTest, TypedTextIsReadAsAnAddress) {
  TempDir files;
  files.Write("my page.html", "<title>Local file</title><p>from disk</p>");
  auto shown = Show();

  // Empty and blank text produce no events at all. Other text that is not an address, a
  // javascript: address among it, is rejected with a status, shown without its leading blank.
  shown->engine->Navigate("");
  shown->engine->Navigate("   ");
  shown->engine->Navigate("two words");
  // Script from the address box would run in the page on show, with its cookies.
  shown->engine->Navigate(" javascript:document.title='ran'");
  RunPending();
  EXPECT_EQ(shown->recorder.events,
            (std::vector<std::string>{"Status Not an address: two words",
                                      "Status Not an address: javascript:document.title='ran'"}));

  // A path with a blank in it is a local file, readable from inside the sandbox too.
  ASSERT_TRUE(Load(*shown, files / "my page.html", "Local file"));
  EXPECT_EQ(shown->engine->LocationURL(), "file://" + files.path() + "/my%20page.html");
  // Only the file load began a download; none of the rejected texts did.
  EXPECT_EQ(shown->recorder.Count("DownloadBegin"), 1);

  // "localhost:port/path" is a plain http address.
  Page("/local.html", "Via localhost");
  const std::string typed = "localhost:" + std::to_string(server.port()) + "/local.html";
  ASSERT_TRUE(Load(*shown, typed, "Via localhost"));
  EXPECT_EQ(shown->engine->LocationURL(), "http://" + typed);
}

TEST_F(NavigationTest, StoppedPageProcessIsReported) {
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, Page("/a.html", "A"), "A"));
  const Recorder& r = shown->recorder;
  const int from = r.size();
  // Ending the page's web process must finish as a completed navigation, preceded by a status that
  // says the page stopped working.
  webkit_web_view_terminate_web_process(shown->view());
  ASSERT_TRUE(Completes(*shown, from));
  RunPending();
  // The page's title goes with its process, which may come after: a title change, if any.
  std::vector<std::string> events(r.events.begin() + from, r.events.end());
  // Drops every TitleChange, since the title may go with the process before or after the
  // completion.
  std::erase(events, "TitleChange");
  EXPECT_EQ(events,
            (std::vector<std::string>{"Status The page stopped working", "NavigateComplete2"}));
}

TEST_F(NavigationTest, ExceptionInAHandlerGoesToTheErrorReport) {
  std::vector<std::string> reported;
  // Glib calls this handler from inside a catch when a signal handler throws. The bare `throw;`
  // rethrows that exception so its message can be read.
  sigc::connection report = Glib::add_exception_handler([&] {
    try {
      throw;
    } catch (const std::exception& e) {
      reported.push_back(e.what());
    }
  });
  auto shown = Show();
  // Throws at every completion. The test checks that the exception reaches the Glib handler and
  // that the second load still runs to its end.
  shown->engine->NavigateComplete2.connect([] { throw Failure("the window broke"); });
  // /none has no route, so the server answers 404, yet the load still completes.
  ASSERT_TRUE(Load(*shown, server.Url("/none")));
  ASSERT_TRUE(Load(*shown, server.Url("/none")));
  // Each completion was reported, and the engine went on to the next load.
  EXPECT_EQ(reported, (std::vector<std::string>{"the window broke", "the window broke"}));
  // The handler holds a reference to `reported`, which ends with the test, so it is disconnected
  // first.
  report.disconnect();
}

}  // namespace
}  // namespace nimbrel::test
