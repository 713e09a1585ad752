// What pages ask of a browser window, on the real engine: closing themselves, permissions, links
// opened in a new window, leaving, a crashed page, an untrusted certificate, script dialogs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>

#include "engine/app_fixture.h"
#include "engine/engine_fixture.h"
#include "support/https_server.h"
#include "support/input.h"
#include "support/notification_service.h"

namespace nimbrel::test {
namespace {

using namespace std::chrono_literals;

class PageRequestsOnEngineTest : public BrowserOnEngineTest {
 protected:
  using BrowserOnEngineTest::BrowserOnEngineTest;
  static WebKitWebView* ViewOf(form1& window) {
    return dynamic_cast<WebKitEngine&>(window.WebBrowser1).view();
  }
  // Serves a page with a title and a body, its attributes as given.
  std::string Serve(const std::string& path, const std::string& title,
                    const std::string& body_attributes, const std::string& body = "") {
    server.Route(path, "text/html",
                 "<!DOCTYPE html><html><head><title>" + title + "</title></head><body " +
                     body_attributes + ">" + body + "</body></html>");
    return server.Url(path);
  }
  ::testing::AssertionResult Loaded(form1& window, const std::string& path,
                                    const std::string& title) {
    Open(window, path);
    return Shows(window, title);
  }
  // Waits until the window's page has an element `id`: one of our pages has loaded (the caption
  // changes as it is asked for, before it is there).
  bool HasElement(form1& window, const std::string& id) {
    const std::string script = "String(!!document.getElementById('" + id + "'))";
    return WaitUntil([&] { return RunScript(ViewOf(window), script) == "true"; }, 30s);
  }
  // Loads a page that asks before it is left, and clicks it: the page may ask only once the user
  // has done something in it.
  ::testing::AssertionResult LoadedAsking(form1& window) {
    Serve("/form.html", "Form",
          "onbeforeunload=\"event.preventDefault(); event.returnValue = ''\" style=\"margin:0\"",
          "<div style=\"width:300px;height:200px\" onclick=\"this.textContent = 'edited'\"></div>");
    if (auto loaded = Loaded(window, "/form.html", "Form"); !loaded) return loaded;
    ClickMouse(GTK_WIDGET(ViewOf(window)), 50, 50);
    if (!WaitUntil([&] { return Edited(window) == "edited"; }, 30s))
      return ::testing::AssertionFailure() << "the click did not reach the page";
    return ::testing::AssertionSuccess();
  }
  std::string Edited(form1& window) {
    return RunScript(ViewOf(window), "document.querySelector('div').textContent");
  }
  // Moves the mouse over (x, y) of the page, as a person does before a click, until the page
  // reports the link there.
  bool PointAtLink(form1& window, double x, double y, const std::string& link) {
    return WaitUntil(
        [&] {
          MoveMouse(GTK_WIDGET(ViewOf(window)), x, y);
          return WaitUntil([&] { return window.lblStatus.get_text() == link; }, 200ms);
        },
        30s);
  }
};

TEST_F(PageRequestsOnEngineTest, WindowCloseClosesAPopupButNotTheMainWindow) {
  Serve("/closes.html", "Closes", "onload=\"window.close()\"");
  Serve("/opener.html", "Opener", "onload=\"window.open('/closes.html')\"");
  // A page whose window has only its page in its history may close it, as far as the engine
  // goes; the window decides.
  ASSERT_TRUE(Shows(*main, "Start"));
  bool asked = false;
  struct Disconnect {
    sigc::connection connection;
    ~Disconnect() { connection.disconnect(); }
  } closing{main->WebBrowser1.WindowClosing.connect([&](bool by_script) { asked = by_script; })};
  RunScript(ViewOf(*main), "window.close()");
  ASSERT_TRUE(WaitUntil([&] { return asked; }, 30s));
  RunPending();
  EXPECT_EQ(app->BrowserWindows().size(), 1u);
  EXPECT_TRUE(main->get_visible());

  Open(*main, "/opener.html");
  ASSERT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == 2; }, 30s));
  EXPECT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == 1; }, 30s))
      << "the pop-up closed itself";
  EXPECT_EQ(app->BrowserWindows()[0], main);
  EXPECT_FALSE(ended);
}

// A kind of permission a page asks for when it is clicked: its script sets the page's title to
// "Answer granted" or "Answer denied", and the question the user gets names the site and `what`.
struct PermissionCase {
  const char* kind;
  const char* request;
  const char* what;
};
void PrintTo(const PermissionCase& c, std::ostream* out) {
  *out << c.kind;
}

// WebKit asks about notifications only when the page requests them while handling the user's
// click or key (transient activation): a request made as the page loads is denied by WebKit
// itself without any question ("Notification prompting can only be done from a user gesture"
// in the page's console), so the page asks from its click handler.
// The page's `answer` puts its answer into its title, and into its opener's when a page opened
// it, which outlives it.
const PermissionCase kPermissionCases[] = {
    {"Notifications", "Notification.requestPermission().then(p => answer('Answer ' + p))",
     "show notifications"},
    // Error 1 is a refusal; an allowed request without a position source fails otherwise.
    {"Location",
     "navigator.geolocation.getCurrentPosition(p => answer('Answer granted'), "
     "e => answer(e.code == 1 ? 'Answer denied' : 'Answer granted'))",
     "know your location"},
};

class PermissionQuestionTest : public PageRequestsOnEngineTest,
                               public ::testing::WithParamInterface<PermissionCase> {
 protected:
  // A page of `site` that asks for the permission when its area is clicked.
  static void ServeAsking(HttpServer& site) {
    site.Route("/asks.html", "text/html",
               std::string("<html><head><title>Asking</title><script>function answer(t) { "
                           "document.title = t; if (window.opener) opener.document.title = t; }"
                           "</script></head><body style=\"margin:0\">"
                           "<div style=\"width:400px;height:400px\" onclick=\"") +
                   GetParam().request + "\"></div></body></html>");
  }
  static std::string Caption(form1& window) {
    return window.get_title().substr(std::string("Nimbrel - ").size());
  }
  // Clicks the page until it has asked: its question to the user is open, or it has its answer
  // already (one the session remembers). A click that comes while a busy machine is still
  // setting up the page's input is lost: the page is clicked again until it has asked, never
  // once it has. The answer is read from the caption: a script the test ran in the page right
  // after the click would take the click's user activation away, and WebKit would refuse to ask
  // about notifications.
  ::testing::AssertionResult ClickedUntilItAsks(form1& window) {
    auto clicked = std::chrono::steady_clock::now();
    ClickMouse(GTK_WIDGET(ViewOf(window)), 100, 100);
    const bool asked = WaitUntil(
        [&] {
          if (!messages.open().empty() || Caption(window) != "Asking") return true;
          if (std::chrono::steady_clock::now() - clicked > 2s) {
            clicked = std::chrono::steady_clock::now();
            ClickMouse(GTK_WIDGET(ViewOf(window)), 100, 100);
          }
          return false;
        },
        30s);
    if (asked) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the page never asked";
  }
  // Waits for the page's answer in the window's caption, and tells whether it is `title`.
  ::testing::AssertionResult Answered(form1& window, const std::string& title) {
    WaitUntil([&] { return Caption(window) != "Asking"; }, 30s);
    if (Caption(window) == title) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the page's title is \"" << Caption(window) << "\"";
  }
  // Clicks the page until it asks the user, and answers `answer` in the box.
  ::testing::AssertionResult AskedAndAnswered(form1& window, int answer) {
    if (auto clicked = ClickedUntilItAsks(window); !clicked) return clicked;
    if (!messages.AnswerPending(answer))
      return ::testing::AssertionFailure() << "no question was open";
    return ::testing::AssertionSuccess();
  }
  std::string Question(const HttpServer& site) const {
    return "http://127.0.0.1:" + std::to_string(site.port()) + " wants to " + GetParam().what +
           ". Allow?";
  }
};

TEST_P(PermissionQuestionTest, IsAskedOncePerSiteAndTheAnswerReachesThePage) {
  ServeAsking(server);
  ASSERT_TRUE(Loaded(*main, "/asks.html", "Asking"));
  ASSERT_TRUE(AskedAndAnswered(*main, IDYES));
  ASSERT_TRUE(Answered(*main, "Answer granted"));
  ASSERT_THAT(messages.texts(), ::testing::ElementsAre(Question(server)));

  // The same site again, in this window and in a new one: the session's answer holds.
  ASSERT_TRUE(Loaded(*main, "/start.html", "Start"));
  ASSERT_TRUE(Loaded(*main, "/asks.html", "Asking"));
  ASSERT_TRUE(ClickedUntilItAsks(*main));
  EXPECT_TRUE(Answered(*main, "Answer granted"));
  Click(GTK_WIDGET(main->Image7.gobj()));  // New Window
  form1& second = *app->BrowserWindows().back();
  ASSERT_NE(&second, main);
  ASSERT_TRUE(Loaded(second, "/asks.html", "Asking"));
  ASSERT_TRUE(ClickedUntilItAsks(second));
  EXPECT_TRUE(Answered(second, "Answer granted"));
  EXPECT_EQ(messages.shown().size(), 1u) << "not asked again";

  // Another site (another port) is asked, and No denies.
  HttpServer other;
  ServeAsking(other);
  OpenUrl(*main, other.Url("/asks.html"));
  ASSERT_TRUE(Shows(*main, "Asking"));
  ASSERT_TRUE(AskedAndAnswered(*main, IDNO));
  EXPECT_TRUE(Answered(*main, "Answer denied"));
  OpenUrl(*main, other.Url("/asks.html?again"));
  ASSERT_TRUE(Shows(*main, "Asking"));
  ASSERT_TRUE(ClickedUntilItAsks(*main));
  EXPECT_TRUE(Answered(*main, "Answer denied"));
  EXPECT_THAT(messages.texts(), ::testing::ElementsAre(Question(server), Question(other)));
}

// The question is a box beside the windows: WebKit's request waits for its answer after the
// engine's handler has returned, and the main loop runs on for every window meanwhile.
TEST_P(PermissionQuestionTest, IsAnsweredLaterWhileTheUserWorksInAnotherWindow) {
  ServeAsking(server);
  Serve("/other.html", "Other", "");
  size_t open_when_handled = 0;
  // Connected after the window's own handler: it runs once that has returned.
  sigc::connection watch = main->WebBrowser1.PermissionRequest.connect(
      [&](const std::string&, Permission, const std::shared_ptr<PageQuestion>&) {
        open_when_handled = messages.open().size();
      });
  ASSERT_TRUE(Loaded(*main, "/asks.html", "Asking"));
  ASSERT_TRUE(ClickedUntilItAsks(*main));
  ASSERT_EQ(messages.open().size(), 1u);
  EXPECT_EQ(open_when_handled, 1u) << "the handlers returned with the question open";

  // The user opens a window, types an address and Enter there; the page still waits.
  PressKey(GTK_WIDGET(main->gobj()), GDK_KEY_n, GDK_CONTROL_MASK);
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  form1& second = *app->BrowserWindows().back();
  ASSERT_TRUE(WaitUntil([&] { return second.get_mapped(); }, 30s));
  OpenUrl(second, server.Url("/other.html"));
  ASSERT_TRUE(Shows(second, "Other"));
  RunPending();
  EXPECT_EQ(Caption(*main), "Asking");
  EXPECT_EQ(messages.open().size(), 1u);

  ASSERT_TRUE(messages.AnswerPending(IDYES));
  EXPECT_TRUE(Answered(*main, "Answer granted"));
  EXPECT_EQ(messages.shown().size(), 1u);
  watch.disconnect();
}

// The window goes while its page waits for the user: WebKit's request is denied (the page,
// which a page opened, tells its opener), and the box goes with the window.
TEST_P(PermissionQuestionTest, AWindowClosedWithItsQuestionOpenDeniesIt) {
  ServeAsking(server);
  Serve("/opens.html", "Opener", "onload=\"window.open('/asks.html')\"");
  ASSERT_TRUE(Loaded(*main, "/opens.html", "Opener"));
  ASSERT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == 2; }, 30s));
  form1& popup = *app->BrowserWindows().back();
  ASSERT_TRUE(Shows(popup, "Asking"));
  ASSERT_TRUE(WaitUntil([&] { return popup.get_mapped(); }, 30s));
  ASSERT_TRUE(ClickedUntilItAsks(popup));
  ASSERT_EQ(messages.open().size(), 1u);

  PressCloseBox(GTK_WIDGET(popup.gobj()));
  ASSERT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == 1; }, 30s));
  EXPECT_TRUE(Shows(*main, "Answer denied"));
  EXPECT_TRUE(messages.open().empty());
  EXPECT_EQ(messages.withdrawn(), 1);
  EXPECT_FALSE(messages.AnswerPending(IDYES));
  RunPending();
  EXPECT_TRUE(app->permission_answers().empty()) << "the user did not answer";
  EXPECT_FALSE(ended);
}

// A page that is left waits no more: its question goes unanswered by the user, and the box with
// it.
TEST_P(PermissionQuestionTest, APageLeftTakesItsQuestionAway) {
  ServeAsking(server);
  const struct {
    const char* how;
    std::function<void()> leave;
    const char* shows;
  } ways[] = {
      {"an address and Enter", [&] { Open(*main, "/start.html"); }, "Start"},
      {"its process ends", [&] { webkit_web_view_terminate_web_process(ViewOf(*main)); }, nullptr},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    const int withdrawn = messages.withdrawn();
    ASSERT_TRUE(Loaded(*main, "/asks.html", "Asking"));
    ASSERT_TRUE(ClickedUntilItAsks(*main));
    ASSERT_EQ(messages.open().size(), 1u);
    way.leave();
    EXPECT_TRUE(WaitUntil([&] { return messages.open().empty(); }, 30s));
    EXPECT_EQ(messages.withdrawn(), withdrawn + 1);
    if (way.shows != nullptr) {
      EXPECT_TRUE(Shows(*main, way.shows));
    }
    EXPECT_TRUE(app->permission_answers().empty());
  }
  EXPECT_EQ(app->BrowserWindows().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PermissionQuestionTest, ::testing::ValuesIn(kPermissionCases),
                         [](const auto& info) { return std::string(info.param.kind); });

// The desktop of the test: its own session bus with a notification service, there before the
// browser starts. It stays for the rest of the process, as WebKit keeps the first connection to
// the service it makes.
class ShownNotificationTest : public PageRequestsOnEngineTest {
 protected:
  ShownNotificationTest() : PageRequestsOnEngineTest(Setup{.start_now = false}) {
    static NotificationService service;
    desktop = &service;
    Start("/start.html");
  }
  NotificationService* desktop = nullptr;
};

// A page allowed to notify is shown the engine's own way: by the desktop's notification
// service.
TEST_F(ShownNotificationTest, AnAllowedPagesNotificationReachesTheDesktop) {
  Serve("/notifies.html", "Asking", "style=\"margin:0\"",
        "<div style=\"width:400px;height:400px\" onclick=\"Notification.requestPermission()"
        ".then(p => { const n = new Notification('Hello', {body: 'From the page'}); "
        "n.onshow = () => document.title = 'Shown'; n.onerror = () => document.title = "
        "'Not shown'; })\"></div>");
  const size_t before = desktop->shown().size();
  ASSERT_TRUE(Loaded(*main, "/notifies.html", "Asking"));
  ClickMouse(GTK_WIDGET(ViewOf(*main)), 100, 100);
  ASSERT_TRUE(WaitUntil([&] { return !messages.open().empty(); }, 30s));
  messages.AnswerPending(IDYES);
  ASSERT_TRUE(WaitUntil([&] { return desktop->shown().size() > before; }, 30s))
      << main->get_title();
  EXPECT_EQ(desktop->shown()[before].summary, "Hello");
  EXPECT_EQ(desktop->shown()[before].body, "From the page");
  EXPECT_TRUE(Shows(*main, "Shown"));
  EXPECT_EQ(messages.shown().size(), 1u);
}

TEST_F(PageRequestsOnEngineTest, MiddleAndControlClickOpenTheLinkInANewWindow) {
  Serve("/target.html", "Target", "");
  Serve("/links.html", "Links", "style=\"margin:0\"",
        "<a href=\"/target.html\" style=\"display:block;width:400px;height:400px\">link</a>");
  ASSERT_TRUE(WaitUntil([&] { return main->get_mapped(); }, 30s));
  Click(GTK_WIDGET(main->Image10.gobj()));  // pop-ups blocked: the user's request is not a pop-up
  ASSERT_TRUE(Loaded(*main, "/links.html", "Links"));
  struct Click {
    guint button;
    guint modifiers;
  };
  for (const Click click : {Click{2, 0}, Click{1, GDK_CONTROL_MASK}}) {
    const size_t before = app->BrowserWindows().size();
    ASSERT_TRUE(PointAtLink(*main, 100, 100, server.Url("/target.html")));
    ClickMouse(GTK_WIDGET(ViewOf(*main)), 100, 100, click.button, click.modifiers);
    ASSERT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == before + 1; }, 30s))
        << "button " << click.button;
    form1& opened = *app->BrowserWindows().back();
    EXPECT_TRUE(Shows(opened, "Target"));
    EXPECT_TRUE(opened.get_visible());
  }
  EXPECT_EQ(main->get_title(), "Nimbrel - Links") << "the clicked window stays on its page";
  EXPECT_EQ(server.RequestCount("/target.html"), 2);
}

TEST_F(PageRequestsOnEngineTest, APageThatAsksBeforeLeavingKeepsItsWindowWhenTheUserStays) {
  ASSERT_TRUE(LoadedAsking(*main));
  app->settings();
  PressCloseBox(GTK_WIDGET(main->gobj()));
  ASSERT_TRUE(WaitUntil([&] { return messages.open().size() == 1; }, 30s));
  EXPECT_EQ(messages.texts()[0],
            "This page asks you to confirm that you want to leave it; what you entered may not be "
            "saved. Leave this page?");
  messages.AnswerPending(IDNO);
  RunPending();
  EXPECT_EQ(app->BrowserWindows().size(), 1u);
  EXPECT_TRUE(app->SettingsLoaded()) << "none of the close steps ran";
  EXPECT_EQ(Edited(*main), "edited");

  // Asked again, the user leaves; the page waits for the answer while the main loop runs on.
  PressCloseBox(GTK_WIDGET(main->gobj()));
  ASSERT_TRUE(WaitUntil([&] { return messages.open().size() == 1; }, 30s));
  Click(GTK_WIDGET(main->Image7.gobj()));  // New Window, on the start-up page
  form1& second = *app->BrowserWindows().back();
  ASSERT_TRUE(Shows(second, "Start"));
  EXPECT_EQ(messages.open().size(), 1u);
  EXPECT_EQ(app->BrowserWindows().size(), 2u);
  messages.AnswerPending(IDYES);
  EXPECT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == 1; }, 30s));
  EXPECT_EQ(app->BrowserWindows()[0], &second);
  EXPECT_EQ(messages.shown().size(), 2u);
}

TEST_F(PageRequestsOnEngineTest, ASecondCloseWhileThePageAsksClosesTheWindow) {
  ASSERT_TRUE(LoadedAsking(*main));
  PressCloseBox(GTK_WIDGET(main->gobj()));
  ASSERT_TRUE(WaitUntil([&] { return messages.open().size() == 1; }, 30s));
  PressCloseBox(GTK_WIDGET(main->gobj()));
  EXPECT_TRUE(WaitUntil([&] { return ended; }, 30s));
  EXPECT_TRUE(messages.open().empty()) << "no box is left behind";
  EXPECT_EQ(messages.shown().size(), 1u);
}

// What the user does while the page asks before it is left answers the question No and goes on:
// the page is left without a second question, or for Stop, stays.
TEST_F(PageRequestsOnEngineTest, TheUsersCommandsWhileThePageAsksGoOnWithoutAskingAgain) {
  const struct {
    const char* command;
    std::function<void()> act;
    const char* shows;
    int form_loads;
  } commands[] = {
      {"Back", [&] { ClickMouse(GTK_WIDGET(main->Image5.gobj()), 5, 5); }, "Start", 1},
      {"an address and Enter", [&] { Open(*main, "/start.html?typed"); }, "Start", 1},
      {"Refresh", [&] { ClickMouse(GTK_WIDGET(main->Image3.gobj()), 5, 5); }, "Form", 2},
      {"Stop", [&] { ClickMouse(GTK_WIDGET(main->Image1.gobj()), 5, 5); }, "Form", 1},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    const int loads = server.RequestCount("/form.html");
    const size_t asked = messages.shown().size();
    ASSERT_TRUE(Loaded(*main, "/start.html", "Start"));
    ASSERT_TRUE(LoadedAsking(*main));
    PressCloseBox(GTK_WIDGET(main->gobj()));
    ASSERT_TRUE(WaitUntil([&] { return messages.open().size() == 1; }, 30s));
    c.act();
    EXPECT_TRUE(messages.open().empty());
    EXPECT_TRUE(
        WaitUntil([&] { return server.RequestCount("/form.html") == loads + c.form_loads; }, 30s));
    // Until the load is over the old page is still the one a next navigation asks.
    EXPECT_TRUE(WaitUntil([&] { return !webkit_web_view_is_loading(ViewOf(*main)); }, 30s));
    EXPECT_TRUE(Shows(*main, c.shows));
    RunPending();
    EXPECT_EQ(messages.shown().size(), asked + 1) << "asked once";
    EXPECT_EQ(app->BrowserWindows().size(), 1u);
  }
}

TEST_F(PageRequestsOnEngineTest, KilledPageShowsOurPageAndRefreshBringsItBack) {
  const std::string address = Serve("/alive.html", "Alive", "");
  ASSERT_TRUE(Loaded(*main, "/alive.html", "Alive"));
  webkit_web_view_terminate_web_process(ViewOf(*main));
  ASSERT_TRUE(
      WaitUntil([&] { return main->lblStatus.get_text() == "This page stopped working."; }, 30s));
  EXPECT_EQ(main->get_title(), "Nimbrel - " + address);
  EXPECT_EQ(main->Combo1.get_text(), address);
  EXPECT_TRUE(WaitUntil(
      [&] {
        return RunScript(ViewOf(*main), "document.getElementById('what')?.textContent") ==
               "This page stopped working.";
      },
      30s));
  EXPECT_EQ(server.RequestCount("/alive.html"), 1) << "no automatic reload";

  // The Refresh picture.
  ClickMouse(GTK_WIDGET(main->Image3.gobj()), 5, 5);
  EXPECT_TRUE(Shows(*main, "Alive"));
  EXPECT_EQ(server.RequestCount("/alive.html"), 2);

  // The page's own Reload button.
  webkit_web_view_terminate_web_process(ViewOf(*main));
  ASSERT_TRUE(Shows(*main, address));
  ASSERT_TRUE(HasElement(*main, "reload"));
  RunScript(ViewOf(*main), "document.getElementById('reload').click()");
  EXPECT_TRUE(Shows(*main, "Alive"));
  EXPECT_EQ(server.RequestCount("/alive.html"), 3);
}

TEST_F(PageRequestsOnEngineTest, CrashPageThatEndsTooIsNotShownAgain) {
  const std::string address = Serve("/alive.html", "Alive", "");
  ASSERT_TRUE(Loaded(*main, "/alive.html", "Alive"));
  WebKitWebView* view = ViewOf(*main);
  webkit_web_view_terminate_web_process(view);
  ASSERT_TRUE(HasElement(*main, "reload"));

  // Its process ends as well, as one that cannot start would: no new attempt, or it would loop.
  webkit_web_view_terminate_web_process(view);
  ASSERT_TRUE(
      WaitUntil([&] { return main->lblStatus.get_text() == "The page stopped working"; }, 30s));
  RunPending();
  EXPECT_FALSE(webkit_web_view_is_loading(view));
  EXPECT_EQ(main->lblStatus.get_text(), "The page stopped working");

  // The user can still bring the page back.
  ClickMouse(GTK_WIDGET(main->Image3.gobj()), 5, 5);
  EXPECT_TRUE(Shows(*main, "Alive"));
  EXPECT_EQ(server.RequestCount("/alive.html"), 2);
  // And a later crash of that page is shown again.
  webkit_web_view_terminate_web_process(view);
  EXPECT_TRUE(
      WaitUntil([&] { return main->lblStatus.get_text() == "This page stopped working."; }, 30s));
}

// A web process that cannot start at all (its start is ended by an extension WebKit loads into
// it): the window says so and stays, and the application goes on; nothing loops.
class WebProcessCannotStartTest : public PageRequestsOnEngineTest {
 protected:
  WebProcessCannotStartTest() : PageRequestsOnEngineTest(Setup{.start_now = false}) {
    g_setenv("WEBKIT_INJECTED_BUNDLE_PATH", DYING_WEB_PROCESS_FOLDER, TRUE);
  }
  ~WebProcessCannotStartTest() override { g_unsetenv("WEBKIT_INJECTED_BUNDLE_PATH"); }
};

TEST_F(WebProcessCannotStartTest, TheWindowAndTheApplicationStay) {
  Start("/start.html");
  ASSERT_TRUE(
      WaitUntil([&] { return main->lblStatus.get_text() == "The page stopped working"; }, 30s))
      << main->lblStatus.get_text();
  EXPECT_EQ(server.RequestCount("/start.html"), 0) << "the page never came to be asked for";
  // The user tries again: the page's process ends (and our crash page's, if it is put up), and
  // the window comes to rest.
  StatusLog statuses(*main);
  const auto ends = [&] {
    return std::count(statuses.texts.begin(), statuses.texts.end(), "The page stopped working");
  };
  Open(*main, "/start.html");
  EXPECT_TRUE(
      WaitUntil([&] { return ends() >= 1 && !webkit_web_view_is_loading(ViewOf(*main)); }, 30s))
      << ends() << " ends";
  RunPending();
  EXPECT_LE(ends(), 2);
  EXPECT_FALSE(webkit_web_view_is_loading(ViewOf(*main)));
  EXPECT_EQ(app->BrowserWindows(), std::vector<form1*>{main});
  EXPECT_TRUE(main->get_visible());
  EXPECT_FALSE(ended);
}

TEST_F(PageRequestsOnEngineTest, UntrustedCertificateIsExplainedAndContinueShowsThePage) {
  HttpsServer secure("<html><head><title>Secure</title></head><body>secret</body></html>");
  const std::string address = secure.Url("/page.html");
  ASSERT_TRUE(WaitUntil([&] { return main->get_mapped(); }, 30s));
  OpenUrl(*main, address);
  ASSERT_TRUE(Shows(*main, address));
  EXPECT_EQ(main->Combo1.get_text(), address);
  ASSERT_TRUE(HasElement(*main, "continue"));
  const std::string problems =
      RunScript(ViewOf(*main), "document.getElementById('problems').textContent");
  EXPECT_THAT(problems, ::testing::HasSubstr("does not know"));
  EXPECT_THAT(RunScript(ViewOf(*main), "document.getElementById('subject').textContent"),
              ::testing::HasSubstr("CN=127.0.0.1"));
  EXPECT_THAT(RunScript(ViewOf(*main), "document.getElementById('until').textContent"),
              ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} .*"));

  RunScript(ViewOf(*main), "document.getElementById('continue').click()");
  EXPECT_TRUE(Shows(*main, "Secure"));
  // Accepted for the session: a new window goes straight to the page.
  Click(GTK_WIDGET(main->Image7.gobj()));
  form1& second = *app->BrowserWindows().back();
  ASSERT_TRUE(WaitUntil([&] { return second.get_mapped(); }, 30s));
  OpenUrl(second, address);
  EXPECT_TRUE(Shows(second, "Secure"));
}

// The script dialog now shown beside the window, or null.
GtkMessageDialog* ShownScriptDialog() {
  GtkMessageDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next)
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
      found = GTK_MESSAGE_DIALOG(item->data);
  g_list_free(windows);
  return found;
}

// A page stuck showing alerts: the address the user types and sends loads every time, and the
// end of the stuck page's process never takes the new page with it.
TEST_F(PageRequestsOnEngineTest, TheAddressBoxEscapesAnAlertLoop) {
  Serve("/loop.html", "Loop", "onload=\"while (true) alert('again')\"");
  ASSERT_TRUE(Loaded(*main, "/start.html", "Start"));
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Open(*main, "/loop.html");
    ASSERT_TRUE(WaitUntil([] { return ShownScriptDialog() != nullptr; }, 30s));
    // The window stays usable: a new address, typed, and Enter.
    const std::string escaped = "/start.html?escaped=" + std::to_string(round);
    Open(*main, escaped);
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount("/start.html") > round; }, 30s));
    EXPECT_EQ(server.ReceivedRequests("/start.html").back().target, escaped);
    EXPECT_TRUE(Shows(*main, "Start"));
    // Whatever the loop's end queued has run by the time the page has its script running.
    EXPECT_EQ(RunScript(ViewOf(*main), "location.search"), "?escaped=" + std::to_string(round));
    RunPending();
    EXPECT_EQ(main->Combo1.get_text(), server.Url(escaped));
    EXPECT_TRUE(Shows(*main, "Start")) << "the crash page came instead";
    EXPECT_EQ(ShownScriptDialog(), nullptr);
  }
}

TEST_F(PageRequestsOnEngineTest, TheCloseBoxEscapesAnAlertLoop) {
  Serve("/loop.html", "Loop", "onload=\"while (true) alert('again')\"");
  Open(*main, "/loop.html");
  ASSERT_TRUE(WaitUntil([] { return ShownScriptDialog() != nullptr; }, 30s));
  PressCloseBox(GTK_WIDGET(main->gobj()));
  EXPECT_TRUE(WaitUntil([&] { return ended; }, 30s));
  EXPECT_EQ(ShownScriptDialog(), nullptr);
}

TEST_F(PageRequestsOnEngineTest, StopAnswersTheDialogAndTheWindowStays) {
  Serve("/asks.html", "Asks", "onload=\"document.title = confirm('Sure?') ? 'Yes' : 'No'\"");
  Open(*main, "/asks.html");
  ASSERT_TRUE(WaitUntil([] { return ShownScriptDialog() != nullptr; }, 30s));
  ClickMouse(GTK_WIDGET(main->Image1.gobj()), 5, 5);  // Stop
  EXPECT_TRUE(WaitUntil([&] { return RunScript(ViewOf(*main), "document.title") == "No"; }, 30s));
  EXPECT_EQ(ShownScriptDialog(), nullptr);
  EXPECT_EQ(app->BrowserWindows().size(), 1u);
}

TEST_F(PageRequestsOnEngineTest, TheToolbarWorksWhileAPageShowsADialog) {
  Serve("/asks.html", "Asks", "onload=\"confirm('Sure?')\"");
  const struct {
    const char* command;
    Picture form1::*picture;
    bool back_to_start;  // else the page loads again
  } commands[] = {
      {"Back", &form1::Image5, true},
      {"Home", &form1::Image2, true},
      {"Refresh", &form1::Image3, false},
  };
  ASSERT_TRUE(Shows(*main, "Start"));
  for (const auto& c : commands) {
    Open(*main, "/asks.html");
    ASSERT_TRUE(WaitUntil([] { return ShownScriptDialog() != nullptr; }, 30s)) << c.command;
    const int asked = server.RequestCount("/asks.html");
    ClickMouse(GTK_WIDGET((main->*c.picture).gobj()), 5, 5);
    if (c.back_to_start) {
      EXPECT_TRUE(Shows(*main, "Start")) << c.command;
      EXPECT_EQ(ShownScriptDialog(), nullptr) << c.command;
    } else {
      EXPECT_TRUE(WaitUntil([&] { return server.RequestCount("/asks.html") == asked + 1; }, 30s))
          << c.command;
      // The page asks again as it loads: a new page's dialog.
      ASSERT_TRUE(WaitUntil([] { return ShownScriptDialog() != nullptr; }, 30s));
      gtk_dialog_response(GTK_DIALOG(ShownScriptDialog()), GTK_RESPONSE_CANCEL);
      EXPECT_TRUE(Shows(*main, "Asks"));
    }
  }
}

TEST_F(PageRequestsOnEngineTest, APageShowsAtMostFiveDialogsInTenSeconds) {
  Serve("/many.html", "Many",
        "onload=\"let n = 0; for (let i = 0; i < 8; ++i) if (confirm('Sure ' + i)) ++n; "
        "document.title = 'Confirmed ' + n\"");
  StatusLog statuses(*main);
  Open(*main, "/many.html");
  int answered = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        if (GtkMessageDialog* dialog = ShownScriptDialog()) {
          gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
          ++answered;
        }
        return main->get_title().find("Confirmed") != std::string::npos;
      },
      30s));
  EXPECT_EQ(main->get_title(), "Nimbrel - Confirmed 5");
  EXPECT_EQ(answered, 5);
  EXPECT_THAT(statuses.texts, ::testing::Contains("Dialogs from this page blocked"));
}

}  // namespace
}  // namespace nimbrel::test
