// File downloads on the real engine: what is downloaded, under which name, and that only whole
// files ever take a name in the download folder.
#include "browser/engine/downloads.h"

#include <glib.h>
#include <gmock/gmock.h>

#include <functional>
#include <set>
#include <vector>

#include "engine_fixture.h"
#include "support/https_server.h"

namespace nimbrel::test {
namespace {

using Stage = DownloadNews::Stage;

// Bytes no text rule would leave alone: every byte value, NULs and CR LF included.
std::string Payload(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) % 256);
  return bytes;
}

class DownloadsTest : public EngineTest {
 protected:
  DownloadsTest() {
    factory = MakeWebKitEngineFactory({profile / "data", profile / "cache", folder()}, messages);
  }

  std::string folder() const { return profile / "downloads"; }

  // Serves `body` at `path` as a file of type `type`, sent as an attachment named `name` when
  // one is given.
  std::string File(const std::string& path, const std::string& type, const std::string& body,
                   const std::string& disposition = "", std::size_t announced = 0) {
    return FileOn(server, path, type, body, disposition, announced);
  }
  // The same on another server.
  static std::string FileOn(HttpServer& on, const std::string& path, const std::string& type,
                            const std::string& body, const std::string& disposition = "",
                            std::size_t announced = 0) {
    on.Route(path,
             [=](const HttpRequest&) { return FileResponse(type, body, disposition, announced); });
    return on.Url(path);
  }
  static HttpResponse FileResponse(const std::string& type, const std::string& body,
                                   const std::string& disposition, std::size_t announced = 0) {
    HttpResponse response;
    response.content_type = type;
    response.body = body;
    response.announced_length = announced;
    if (!disposition.empty()) response.headers.emplace_back("Content-Disposition", disposition);
    return response;
  }

  // Navigates to `url` and waits for the download's end; its last news.
  DownloadNews Download(ShownEngine& shown, const std::string& url) {
    return Download(
        shown, [&] { shown.engine->Navigate(url); }, url);
  }
  // Starts a download by `start` and waits for its end; its last news.
  DownloadNews Download(ShownEngine& shown, const std::function<void()>& start,
                        const std::string& url) {
    std::vector<DownloadNews> told;
    sigc::connection connection =
        shown.engine->FileDownload.connect([&](const DownloadNews& news) { told.push_back(news); });
    start();
    const bool ended = WaitUntil(
        [&] {
          return !told.empty() &&
                 (told.back().stage == Stage::Finished || told.back().stage == Stage::Failed);
        },
        kLoadTimeout);
    connection.disconnect();
    EXPECT_TRUE(ended) << "no end of the download of " << url;
    if (told.empty()) return {};
    EXPECT_EQ(told.front().stage, Stage::Started);
    for (const auto& news : told) EXPECT_EQ(news.id, told.front().id);
    EXPECT_EQ(shown.engine->DownloadsRunning(), 0);
    return told.back();
  }
};

TEST_F(DownloadsTest, AttachmentsAndTypesTheEngineCannotShowLandWhole) {
  const std::string report = Payload(300000, 1);
  const std::string data = Payload(70000, 2);
  const std::string get =
      File("/get", "application/pdf", report, "attachment; filename=\"report.pdf\"");
  const std::string bin = File("/files/data.bin", "application/octet-stream", data);
  auto shown = Show();

  const DownloadNews first = Download(*shown, get);
  EXPECT_EQ(first.stage, Stage::Finished) << first.reason;
  EXPECT_EQ(first.name, "report.pdf");
  EXPECT_EQ(first.folder, folder());
  EXPECT_EQ(first.received, 300000);

  const DownloadNews second = Download(*shown, bin);
  EXPECT_EQ(second.stage, Stage::Finished) << second.reason;
  EXPECT_EQ(second.name, "data.bin");

  EXPECT_EQ(FileNames(folder()), (std::set<std::string>{"report.pdf", "data.bin"}));
  EXPECT_TRUE(profile.Read("downloads/report.pdf") == report);
  EXPECT_TRUE(profile.Read("downloads/data.bin") == data);
}

TEST_F(DownloadsTest, APageTheEngineCanShowIsShownNotDownloaded) {
  File("/notes.txt", "text/plain", "just some text");
  auto shown = Show();
  int news = 0;
  shown->engine->FileDownload.connect([&](const DownloadNews&) { ++news; });
  ASSERT_TRUE(Load(*shown, server.Url("/notes.txt")));
  EXPECT_EQ(RunScript(shown->view(), "document.body.innerText.trim()"), "just some text");
  EXPECT_EQ(news, 0);
  EXPECT_TRUE(FileNames(folder()).empty());
}

TEST_F(DownloadsTest, TheSameFileTwiceGivesTwoFiles) {
  const std::string bytes = Payload(50000, 3);
  const std::string url = File("/get", "application/zip", bytes, "attachment; filename=report.zip");
  auto shown = Show();
  EXPECT_EQ(Download(*shown, url).name, "report.zip");
  EXPECT_EQ(Download(*shown, url).name, "report (1).zip");
  EXPECT_EQ(FileNames(folder()), (std::set<std::string>{"report.zip", "report (1).zip"}));
  EXPECT_TRUE(profile.Read("downloads/report.zip") == bytes);
  EXPECT_TRUE(profile.Read("downloads/report (1).zip") == bytes);
}

TEST_F(DownloadsTest, AConnectionCutMidwayFailsAndLeavesNoFile) {
  const std::string url = File("/broken", "application/zip", Payload(4002, 4),
                               "attachment; filename=\"broken.zip\"", 1000000);
  auto shown = Show();
  const DownloadNews news = Download(*shown, url);
  EXPECT_EQ(news.stage, Stage::Failed);
  EXPECT_EQ(news.name, "broken.zip");
  EXPECT_FALSE(news.reason.empty());
  // No file under the final name, and no partial file either.
  EXPECT_TRUE(FileNames(folder()).empty()) << *FileNames(folder()).begin();
}

TEST_F(DownloadsTest, HostileNamesAreMadeSafeAndStayInTheFolder) {
  const std::string long_name(400, 'x');
  const std::string dispositions[] = {
      "attachment; filename*=UTF-8''..%2F..%2Fescaped.txt",
      "attachment; filename*=UTF-8''%01bell%07%1Bname.txt",
      "attachment; filename=\"..\"",
      "attachment; filename=\".hidden\"",
      "attachment; filename=\"" + long_name + ".txt\"",
  };
  auto shown = Show();
  int index = 0;
  for (const auto& disposition : dispositions) {
    const std::string path = "/hostile" + std::to_string(index++);
    const DownloadNews news = Download(*shown, File(path, "text/plain", "safe", disposition));
    SCOPED_TRACE(disposition);
    ASSERT_EQ(news.stage, Stage::Finished) << news.reason;
    EXPECT_EQ(SafeFileName(news.name), news.name) << "the name is already safe";
    EXPECT_NE(news.name[0], '.');
    EXPECT_LE(news.name.size(), kMaxFileNameBytes);
    EXPECT_EQ(profile.Read("downloads/" + news.name), "safe");
  }
  EXPECT_EQ(FileNames(folder()).size(), 5u);
  // Nothing landed beside or above the folder.
  EXPECT_EQ(FileNames(profile.path()), (std::set<std::string>{"data", "cache", "downloads"}));
}

// The browser fetches the file itself after WebKit's answer: its request must be the one WebKit
// would send, with the site's cookies (even those hidden from scripts), the page as Referer and
// the view's identity.
TEST_F(DownloadsTest, TheFileIsFetchedWithThePagesCookiesAndReferer) {
  const std::string body = Payload(20000, 5);
  const std::string get = File("/get", "application/zip", body, "attachment; filename=a.zip");
  server.Route("/page.html", [](const HttpRequest&) {
    HttpResponse response;
    response.body = "<a id='get' href='/get'>get</a>";
    response.headers.emplace_back("Set-Cookie", "session=abc123; Path=/; HttpOnly");
    return response;
  });
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, server.Url("/page.html")));
  const DownloadNews news = Download(
      *shown, [&] { RunScript(shown->view(), "document.getElementById('get').click()"); }, get);
  EXPECT_EQ(news.stage, Stage::Finished) << news.reason;
  EXPECT_TRUE(profile.Read("downloads/a.zip") == body);

  const std::vector<HttpRequest> gets = server.ReceivedRequests("/get");
  // WebKit's, whose answer is dropped, then ours.
  ASSERT_EQ(gets.size(), 2u);
  const HttpRequest& ours = gets.back();
  EXPECT_EQ(ours.Header("cookie"), "session=abc123");
  EXPECT_EQ(ours.Header("referer"), server.Url("/page.html"));
  EXPECT_EQ(ours.Header("user-agent"),
            webkit_settings_get_user_agent(webkit_web_view_get_settings(shown->view())));
  EXPECT_EQ(ours.Header("accept-encoding"), "");
}

// A download WebKit starts by itself, not from a response (a link's download attribute, the
// context menu's items), is fetched by us as well, and WebKit's own leaves nothing behind.
TEST_F(DownloadsTest, ALinkWithADownloadAttributeLandsWhole) {
  const std::string text = "plain text the engine could show";
  File("/notes.txt", "text/plain", text);
  const std::string page =
      Page("/links.html", "Links", "<a id='save' href='/notes.txt' download='saved.txt'>save</a>");
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, page, "Links"));
  const DownloadNews news = Download(
      *shown, [&] { RunScript(shown->view(), "document.getElementById('save').click()"); },
      server.Url("/notes.txt"));
  EXPECT_EQ(news.stage, Stage::Finished) << news.reason;
  EXPECT_EQ(news.name, "saved.txt");
  EXPECT_EQ(profile.Read("downloads/saved.txt"), text);
  EXPECT_EQ(FileNames(folder()), std::set<std::string>{"saved.txt"});
  // WebKit's request, dropped once the name is known, then ours.
  EXPECT_EQ(server.RequestCount("/notes.txt"), 2);
}

// The site's cookies go with the request to the site, never on to another site it redirects
// the download to.
TEST_F(DownloadsTest, CookiesStayWithTheSiteTheyBelongTo) {
  HttpServer elsewhere;
  const std::string body = Payload(3000, 7);
  FileOn(elsewhere, "/file.zip", "application/zip", body, "attachment; filename=f.zip");
  server.Route("/page.html", [](const HttpRequest&) {
    HttpResponse response;
    response.body = "<title>Links</title><a id='get' href='/get'>get</a>";
    response.headers.emplace_back("Set-Cookie", "session=abc123; Path=/");
    return response;
  });
  // WebKit's request is answered with the file, ours is sent on to the other site.
  int asked = 0;
  server.Route("/get", [&](const HttpRequest&) {
    if (asked++ == 0) return FileResponse("application/zip", body, "attachment; filename=f.zip");
    HttpResponse response;
    response.status = 302;
    response.headers.emplace_back("Location", elsewhere.Url("/file.zip"));
    return response;
  });
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, server.Url("/page.html"), "Links"));
  const DownloadNews news = Download(
      *shown, [&] { RunScript(shown->view(), "document.getElementById('get').click()"); },
      server.Url("/get"));
  EXPECT_EQ(news.stage, Stage::Finished) << news.reason;
  EXPECT_TRUE(profile.Read("downloads/f.zip") == body);
  const std::vector<HttpRequest> gets = server.ReceivedRequests("/get");
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets.back().Header("cookie"), "session=abc123");
  const auto moved = elsewhere.ReceivedRequests();
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].Header("cookie"), "") << "the site's cookie went to another site";
}

// A link's download attribute that leads to another site: WebKit calls its download off and
// loads the address instead, whose attachment is the download. The user hears of that one only.
TEST_F(DownloadsTest, ADownloadLinkToAnotherSiteIsToldOnce) {
  HttpServer elsewhere;
  const std::string body = Payload(3000, 7);
  FileOn(elsewhere, "/file.zip", "application/zip", body, "attachment; filename=f.zip");
  const std::string page =
      Page("/links.html", "Links", "<a id='save' href='/moved' download='f.zip'>save</a>");
  server.Route("/moved", [&](const HttpRequest&) {
    HttpResponse response;
    response.status = 302;
    response.headers.emplace_back("Location", elsewhere.Url("/file.zip"));
    return response;
  });
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, page, "Links"));
  // Download() checks that every news is of one download, starting with Started.
  const DownloadNews news = Download(
      *shown, [&] { RunScript(shown->view(), "document.getElementById('save').click()"); },
      server.Url("/moved"));
  EXPECT_EQ(news.stage, Stage::Finished) << news.reason;
  EXPECT_TRUE(profile.Read("downloads/f.zip") == body);
  EXPECT_EQ(FileNames(folder()), std::set<std::string>{"f.zip"});
}

// A certificate the user accepted on the certificate page holds for our own request too.
TEST_F(DownloadsTest, AnAcceptedCertificateHoldsForTheDownload) {
  HttpsServer secure("secret bytes", "application/octet-stream");
  auto shown = Show();
  shown->engine->Navigate(secure.Url("/file.bin"));
  ASSERT_TRUE(WaitUntil(
      [&] { return RunScript(shown->view(), "!!document.getElementById('continue')") == "true"; },
      kLoadTimeout))
      << "no certificate page";
  ASSERT_TRUE(secure.Requests().empty());
  const DownloadNews news = Download(
      *shown, [&] { RunScript(shown->view(), "document.getElementById('continue').click()"); },
      secure.Url("/file.bin"));
  EXPECT_EQ(news.stage, Stage::Finished) << news.reason;
  EXPECT_EQ(profile.Read("downloads/file.bin"), "secret bytes");
  // WebKit's, then ours (WebKit's ask for a coding, ours for the bytes as they are): not
  // refused and left to WebKit.
  const std::vector<std::string> requests = secure.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_THAT(requests[0], ::testing::HasSubstr("Accept-Encoding"));
  EXPECT_THAT(requests[1], ::testing::Not(::testing::HasSubstr("Accept-Encoding")));
}

// A file behind a password the user gave WebKit: our request, without it, is refused, and
// WebKit's own download of the address takes over.
TEST_F(DownloadsTest, AFileBehindAPasswordIsLeftToWebKit) {
  server.Route("/secret", [](const HttpRequest& request) {
    HttpResponse response;
    if (request.Header("authorization") != "Basic dXNlcjpwYXNz") {  // "user:pass"
      response.status = 401;
      response.body = "who are you?";
      response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"files\"");
      return response;
    }
    response.content_type = "application/octet-stream";
    response.body = "the secret";
    response.headers.emplace_back("Content-Disposition", "attachment; filename=secret.bin");
    return response;
  });
  auto shown = Show();
  // The user answers the engine's password question.
  g_signal_connect(
      shown->view(), "authenticate",
      G_CALLBACK(+[](WebKitWebView*, WebKitAuthenticationRequest* request, gpointer) -> gboolean {
        WebKitCredential* credential =
            webkit_credential_new("user", "pass", WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
        webkit_authentication_request_authenticate(request, credential);
        webkit_credential_free(credential);
        return TRUE;
      }),
      nullptr);
  const DownloadNews news = Download(*shown, server.Url("/secret"));
  EXPECT_EQ(news.stage, Stage::Finished) << news.reason;
  EXPECT_EQ(news.name, "secret.bin");
  EXPECT_EQ(profile.Read("downloads/secret.bin"), "the secret");
  EXPECT_EQ(FileNames(folder()), std::set<std::string>{"secret.bin"});
  // WebKit's page load, asked and with the password; ours, refused; WebKit's download.
  std::vector<std::string> passwords;
  for (const auto& request : server.ReceivedRequests())
    passwords.push_back(request.Header("authorization"));
  const std::string given = "Basic dXNlcjpwYXNz";
  EXPECT_EQ(passwords, (std::vector<std::string>{"", given, "", given}));
}

}  // namespace
}  // namespace nimbrel::test
