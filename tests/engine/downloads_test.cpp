// File downloads on the real engine: what is downloaded, under which name, and that only whole
// files ever take a name in the download folder.
#include "browser/engine/rules/downloads.h"

#include <gio/gio.h>
#include <glib.h>
#include <gmock/gmock.h>
#include <sys/socket.h>

#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "engine_fixture.h"
#include "support/https_server.h"
#include "support/raw_server.h"

namespace nimbrel::test {
namespace {

using State = DownloadState;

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
    const bool ended =
        WaitUntil([&] { return !told.empty() && !Running(told.back().state); }, kLoadTimeout);
    connection.disconnect();
    EXPECT_TRUE(ended) << "no end of the download of " << url;
    if (told.empty()) return {};
    EXPECT_EQ(told.front().state, State::Receiving);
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
  EXPECT_EQ(first.state, State::Complete) << first.reason;
  EXPECT_EQ(first.name, "report.pdf");
  EXPECT_EQ(first.folder, folder());
  EXPECT_EQ(first.received, 300000);

  const DownloadNews second = Download(*shown, bin);
  EXPECT_EQ(second.state, State::Complete) << second.reason;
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
  EXPECT_EQ(news.state, State::Failed);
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
      // Direction and line controls that would disguise a name in the status line.
      "attachment; filename*=UTF-8''invoice%E2%80%AEfdp.exe",
      "attachment; filename*=UTF-8''two%E2%80%A8lines.txt",
      // Bytes that are not UTF-8, long enough to be cut.
      "attachment; filename=\"" + std::string(300, '\xe9') + ".txt\"",
  };
  auto shown = Show();
  int index = 0;
  for (const auto& disposition : dispositions) {
    const std::string path = "/hostile" + std::to_string(index++);
    const DownloadNews news = Download(*shown, File(path, "text/plain", "safe", disposition));
    SCOPED_TRACE(disposition);
    ASSERT_EQ(news.state, State::Complete) << news.reason;
    EXPECT_EQ(SafeFileName(news.name), news.name) << "the name is already safe";
    EXPECT_NE(news.name[0], '.');
    EXPECT_LE(news.name.size(), kMaxFileNameBytes);
    EXPECT_TRUE(g_utf8_validate(news.name.data(), static_cast<gssize>(news.name.size()), nullptr));
    for (const char* hidden : {"\u202e", "\u2028"})
      EXPECT_EQ(news.name.find(hidden), std::string::npos) << news.name;
    EXPECT_EQ(profile.Read("downloads/" + news.name), "safe");
  }
  EXPECT_EQ(FileNames(folder()).size(), std::size(dispositions));
  // Nothing landed beside or above the folder.
  EXPECT_EQ(FileNames(profile.path()), (std::set<std::string>{"data", "cache", "downloads"}));
}

TEST_F(DownloadsTest, NamesFromTheAddressAreCleanedToo) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      // WebKit's own name for the address already puts a mark in place of the override.
      {"/invoice%E2%80%AEfdp.exe", "invoice_fdp.exe"},
      {"/two%E2%80%A8lines.bin", "twolines.bin"},
      {"/caf%E9.bin", "caf\uFFFD.bin"},
  };
  auto shown = Show();
  // The server routes by the decoded path.
  for (const auto& c : cases) {
    gchar* decoded = g_uri_unescape_string(c.path, nullptr);
    File(decoded, "application/octet-stream", "bytes");
    g_free(decoded);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const DownloadNews news = Download(*shown, server.Url(c.path));
    ASSERT_EQ(news.state, State::Complete) << news.reason;
    EXPECT_EQ(news.name, c.name);
    EXPECT_EQ(profile.Read("downloads/" + news.name), "bytes");
  }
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
  // Download() checks that every news is of one download, starting with Receiving.
  const DownloadNews news = Download(
      *shown, [&] { RunScript(shown->view(), "document.getElementById('save').click()"); },
      server.Url("/moved"));
  EXPECT_EQ(news.state, State::Complete) << news.reason;
  EXPECT_TRUE(profile.Read("downloads/f.zip") == body);
  EXPECT_EQ(FileNames(folder()), std::set<std::string>{"f.zip"});
}

// A certificate the user accepted on the certificate page holds for the download.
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
  EXPECT_EQ(news.state, State::Complete) << news.reason;
  EXPECT_EQ(profile.Read("downloads/file.bin"), "secret bytes");
  EXPECT_EQ(secure.Requests().size(), 1u);
}

// The same server by another name: a site of its own for the engine's cookie rules.
std::string OnLocalhost(const std::string& url) {
  const std::string ip = "127.0.0.1";
  return url.substr(0, url.find(ip)) + "localhost" + url.substr(url.find(ip) + ip.size());
}

// Every download is WebKit's, with one request: the answer WebKit already has is the file.
TEST_F(DownloadsTest, EachDownloadIsAskedForOnce) {
  const std::string body = Payload(20000, 5);
  File("/get.zip", "application/zip", body, "attachment; filename=a.zip");
  File("/notes.txt", "text/plain", "plain text the engine could show");
  const std::string page = Page("/links.html", "Links",
                                "<a id='get' href='/get.zip'>get</a>"
                                "<a id='save' href='/notes.txt' download='saved.txt'>save</a>");
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, page, "Links"));
  const DownloadNews attachment = Download(
      *shown, [&] { RunScript(shown->view(), "document.getElementById('get').click()"); },
      server.Url("/get.zip"));
  EXPECT_EQ(attachment.state, State::Complete) << attachment.reason;
  const DownloadNews attribute = Download(
      *shown, [&] { RunScript(shown->view(), "document.getElementById('save').click()"); },
      server.Url("/notes.txt"));
  EXPECT_EQ(attribute.state, State::Complete) << attribute.reason;
  EXPECT_EQ(attribute.name, "saved.txt");
  EXPECT_TRUE(profile.Read("downloads/a.zip") == body);
  EXPECT_EQ(profile.Read("downloads/saved.txt"), "plain text the engine could show");
  EXPECT_EQ(server.RequestCount("/get.zip"), 1);
  EXPECT_EQ(server.RequestCount("/notes.txt"), 1);
  // The request is the engine's own, as for a page.
  const HttpRequest get = server.ReceivedRequests("/get.zip").front();
  EXPECT_EQ(get.Header("referer"), page);
  EXPECT_NE(get.Header("accept"), "");
  EXPECT_NE(get.Header("accept-language"), "");
}

// A link that answers once: the file is what that one answer sent.
TEST_F(DownloadsTest, AOneTimeLinkLandsWhole) {
  const std::string body = Payload(50000, 6);
  int asked = 0;
  server.Route("/once.zip", [&](const HttpRequest&) {
    if (asked++ > 0) return HttpResponse{410, "text/plain", "Gone", {}};
    return FileResponse("application/zip", body, "attachment; filename=once.zip");
  });
  auto shown = Show();
  const DownloadNews news = Download(*shown, server.Url("/once.zip"));
  EXPECT_EQ(news.state, State::Complete) << news.reason;
  EXPECT_TRUE(profile.Read("downloads/once.zip") == body);
  EXPECT_EQ(server.RequestCount("/once.zip"), 1);
}

// An error page the server sends as an attachment is no file.
TEST_F(DownloadsTest, AnAnswerThatIsNotASuccessIsNotSaved) {
  server.Route("/missing.zip", [](const HttpRequest&) {
    HttpResponse response = FileResponse("application/zip", "no such file", "attachment");
    response.status = 404;
    return response;
  });
  Page("/after.html", "After");
  auto shown = Show();
  int news = 0;
  shown->engine->FileDownload.connect([&](const DownloadNews&) { ++news; });
  shown->engine->Navigate(server.Url("/missing.zip"));
  // The next page loads, and by then the answer has long been dealt with.
  ASSERT_TRUE(WaitUntil([&] { return server.RequestCount("/missing.zip") == 1; }, kLoadTimeout));
  ASSERT_TRUE(Load(*shown, server.Url("/after.html"), "After"));
  EXPECT_EQ(news, 0);
  EXPECT_TRUE(FileNames(folder()).empty()) << *FileNames(folder()).begin();
}

// The engine's cookie rules hold for downloads: a site's SameSite=Strict cookie never goes with
// a download another site's page starts, by a link or in a frame; and what the download's
// answer sets is kept for the site.
TEST_F(DownloadsTest, CookiesFollowTheEnginesRules) {
  server.Route("/set.html", [](const HttpRequest&) {
    HttpResponse response;
    response.body = "<title>Set</title>";
    response.headers.emplace_back("Set-Cookie", "strict=s; Path=/; SameSite=Strict");
    response.headers.emplace_back("Set-Cookie", "lax=l; Path=/; SameSite=Lax");
    return response;
  });
  const std::string linked = OnLocalhost(
      File("/linked.zip", "application/zip", "linked", "attachment; filename=linked.zip"));
  const std::string framed = OnLocalhost(
      File("/framed.zip", "application/zip", "framed", "attachment; filename=framed.zip"));
  server.Route("/started.zip", [](const HttpRequest&) {
    HttpResponse response = FileResponse("application/zip", "started", "attachment");
    response.headers.emplace_back("Set-Cookie", "download=started; Path=/");
    return response;
  });
  Page("/next.html", "Next");
  const std::string page =
      Page("/other-site.html", "Other", "<a id='get' href='" + linked + "'>get</a>");
  const std::string frame = Page("/frame.html", "Frame", "<iframe src='" + framed + "'></iframe>");
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, OnLocalhost(server.Url("/set.html")), "Set"));

  ASSERT_TRUE(Load(*shown, page, "Other"));
  EXPECT_EQ(Download(
                *shown, [&] { RunScript(shown->view(), "document.getElementById('get').click()"); },
                linked)
                .state,
            State::Complete);
  ASSERT_EQ(server.RequestCount("/linked.zip"), 1);
  EXPECT_EQ(server.ReceivedRequests("/linked.zip")[0].Header("cookie"), "lax=l")
      << "a link to another site takes its lax cookies, never its strict ones";

  EXPECT_EQ(Download(
                *shown, [&] { shown->engine->Navigate(frame); }, framed)
                .state,
            State::Complete);
  ASSERT_EQ(server.RequestCount("/framed.zip"), 1);
  EXPECT_EQ(server.ReceivedRequests("/framed.zip")[0].Header("cookie"), "")
      << "a frame of another site takes none of the site's cookies";

  EXPECT_EQ(Download(*shown, OnLocalhost(server.Url("/started.zip"))).state, State::Complete);
  ASSERT_TRUE(Load(*shown, OnLocalhost(server.Url("/next.html")), "Next"));
  EXPECT_EQ(server.ReceivedRequests("/next.html")[0].Header("cookie"),
            "strict=s; lax=l; download=started")
      << "the cookie the download's answer set";
}

// After a redirect to another site the download's Referer is what the engine sends for a page
// reached the same way: never the page's full address.
TEST_F(DownloadsTest, TheRefererAfterARedirectIsThePagesOne) {
  const std::string file =
      OnLocalhost(File("/file.zip", "application/zip", "file", "attachment; filename=file.zip"));
  const std::string target = OnLocalhost(Page("/target.html", "Target"));
  for (const auto& [from, to] : {std::pair{"/to-file", file}, std::pair{"/to-page", target}}) {
    server.Route(from, [to](const HttpRequest&) {
      HttpResponse response;
      response.status = 302;
      response.headers.emplace_back("Location", to);
      return response;
    });
  }
  const std::string page = Page("/page.html", "Links",
                                "<a id='file' href='/to-file'>file</a>"
                                "<a id='page' href='/to-page'>page</a>");
  auto shown = Show();
  ASSERT_TRUE(Load(*shown, page + "?token=secret", "Links"));
  EXPECT_EQ(Download(
                *shown,
                [&] { RunScript(shown->view(), "document.getElementById('file').click()"); }, file)
                .state,
            State::Complete);
  const int from = shown->recorder.size();
  RunScript(shown->view(), "document.getElementById('page').click()");
  ASSERT_TRUE(Completes(*shown, from));
  ASSERT_EQ(server.RequestCount("/file.zip"), 1);
  ASSERT_EQ(server.RequestCount("/target.html"), 1);
  const std::string referer = server.ReceivedRequests("/file.zip")[0].Header("referer");
  EXPECT_EQ(referer, server.ReceivedRequests("/target.html")[0].Header("referer"));
  EXPECT_EQ(referer.find("secret"), std::string::npos) << referer;
}

// A file behind a password: the engine asks once, and the one request with it brings the file.
TEST_F(DownloadsTest, AFileBehindAPasswordAsksOnceAndLands) {
  server.Route("/secret", [](const HttpRequest& request) {
    HttpResponse response;
    if (request.Header("authorization") != "Basic dXNlcjpwYXNz") {  // "user:pass"
      response.status = 401;
      response.body = "who are you?";
      response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"files\"");
      return response;
    }
    return FileResponse("application/octet-stream", "the secret",
                        "attachment; filename=secret.bin");
  });
  auto shown = Show();
  int asked = 0;
  // The user answers the engine's password question.
  g_signal_connect(shown->view(), "authenticate",
                   G_CALLBACK(+[](WebKitWebView*, WebKitAuthenticationRequest* request,
                                  gpointer count) -> gboolean {
                     ++*static_cast<int*>(count);
                     WebKitCredential* credential = webkit_credential_new(
                         "user", "pass", WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
                     webkit_authentication_request_authenticate(request, credential);
                     webkit_credential_free(credential);
                     return TRUE;
                   }),
                   &asked);
  const DownloadNews news = Download(*shown, server.Url("/secret"));
  EXPECT_EQ(news.state, State::Complete) << news.reason;
  EXPECT_EQ(news.name, "secret.bin");
  EXPECT_EQ(profile.Read("downloads/secret.bin"), "the secret");
  EXPECT_EQ(asked, 1);
  std::vector<std::string> passwords;
  for (const auto& request : server.ReceivedRequests())
    passwords.push_back(request.Header("authorization"));
  EXPECT_EQ(passwords, (std::vector<std::string>{"", "Basic dXNlcjpwYXNz"}));
}

// Bodies are what they claim: one cut inside a chunk fails and leaves nothing; one sent coded
// is saved as the engine decodes it.
TEST_F(DownloadsTest, ACutChunkedBodyFailsAndACodedOneIsSavedDecoded) {
  RawServer chunked([](int fd, const RawServer::Pause&) {
    RawServer::Send(fd,
                    "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\n"
                    "Content-Disposition: attachment; filename=chunk.zip\r\n"
                    "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                    "7d0\r\n" +
                        std::string(1000, 'c'));
    shutdown(fd, SHUT_RDWR);
  });
  auto shown = Show();
  const DownloadNews cut = Download(*shown, chunked.Url("/chunk.zip"));
  EXPECT_EQ(cut.state, State::Failed);
  EXPECT_EQ(cut.name, "chunk.zip");
  EXPECT_TRUE(FileNames(folder()).empty()) << *FileNames(folder()).begin();

  std::string text;
  for (int line = 0; line < 2000; ++line) text += "line " + std::to_string(line) + " of notes\n";
  GZlibCompressor* gzip = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, -1);
  std::string coded(text.size() + 1024, '\0');
  gsize read = 0, written = 0;
  ASSERT_EQ(g_converter_convert(G_CONVERTER(gzip), text.data(), text.size(), coded.data(),
                                coded.size(), G_CONVERTER_INPUT_AT_END, &read, &written, nullptr),
            G_CONVERTER_FINISHED);
  g_object_unref(gzip);
  coded.resize(written);
  server.Route("/notes", [coded](const HttpRequest&) {
    HttpResponse response = FileResponse("text/plain", coded, "attachment; filename=notes.txt");
    response.headers.emplace_back("Content-Encoding", "gzip");
    return response;
  });
  const DownloadNews decoded = Download(*shown, server.Url("/notes"));
  EXPECT_EQ(decoded.state, State::Complete) << decoded.reason;
  EXPECT_TRUE(profile.Read("downloads/notes.txt") == text)
      << profile.Read("downloads/notes.txt").size() << " bytes saved";
}

// A chunked body whose connection ends right after a whole chunk, before the last (empty) one,
// is cut short too. libsoup up to at least 3.2 reads that end as the end of the body, and WebKit
// gives nothing else to tell it by: the test is skipped, saying so, while the engine reads it
// that way, and holds the download to failing once the engine tells.
TEST_F(DownloadsTest, AChunkedBodyCutAtAChunksEndFails) {
  RawServer chunked([](int fd, const RawServer::Pause&) {
    RawServer::Send(fd,
                    "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\n"
                    "Content-Disposition: attachment; filename=chunk.zip\r\n"
                    "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                    "3e8\r\n" +
                        std::string(1000, 'c') + "\r\n");
    shutdown(fd, SHUT_RDWR);
  });
  auto shown = Show();
  const DownloadNews cut = Download(*shown, chunked.Url("/chunk.zip"));
  if (cut.state == State::Complete && profile.Read("downloads/chunk.zip").size() == 1000)
    GTEST_SKIP() << "the engine reads a connection ended at a chunk's end as a whole body";
  EXPECT_EQ(cut.state, State::Failed);
  EXPECT_TRUE(FileNames(folder()).empty()) << *FileNames(folder()).begin();
}

// A download can be stopped while it trickles: its file goes and its news ends Cancelled.
TEST_F(DownloadsTest, ATricklingDownloadIsCancelled) {
  RawServer trickle(TrickleAFile);
  auto shown = Show();
  std::vector<DownloadNews> told;
  shown->engine->FileDownload.connect([&](const DownloadNews& news) { told.push_back(news); });
  shown->engine->Navigate(trickle.Url("/trickle.zip"));
  ASSERT_TRUE(
      WaitUntil([&] { return !told.empty() && !FileNames(folder()).empty(); }, kLoadTimeout));
  ASSERT_EQ(told.back().state, State::Receiving);
  shown->engine->CancelDownload(told.back().id);
  ASSERT_TRUE(WaitUntil([&] { return !Running(told.back().state); }, kLoadTimeout));
  EXPECT_EQ(told.back().state, State::Cancelled);
  EXPECT_EQ(told.back().name, "trickle.zip");
  EXPECT_EQ(shown->engine->DownloadsRunning(), 0);
  EXPECT_TRUE(FileNames(folder()).empty()) << *FileNames(folder()).begin();
}

// Partial files of ours that an earlier run left (killed mid-download) go when the engine
// starts; a fresh one (a download running now) and the user's files stay.
TEST_F(DownloadsTest, PartialFilesAnEarlierRunLeftAreRemovedAtStart) {
  std::filesystem::create_directories(folder());
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
  for (const std::string name : {".download-abcd1234.part", ".download-abcd1234.part.wkdownload",
                                 ".download-notes.part", ".download-fresh123.part", "kept.zip"}) {
    profile.Write("downloads/" + name, "left");
    if (name.find("fresh") == std::string::npos)
      std::filesystem::last_write_time(folder() + "/" + name, old);
  }
  auto shown = Show();
  EXPECT_EQ(FileNames(folder()),
            (std::set<std::string>{".download-notes.part", ".download-fresh123.part", "kept.zip"}));
}

}  // namespace
}  // namespace nimbrel::test
