// Whole browser windows on the real engine, driven by the keyboard and the mouse: the page keeps
// its keys, the browser keys reach the window from the page, typing survives a page that keeps
// changing its address, the caption follows the page's title, zoom and the side buttons.
#include <cmath>

#include "engine/app_fixture.h"
#include "engine_fixture.h"
#include "support/input.h"

namespace nimbrel::test {
namespace {

constexpr guint kCtrl = GDK_CONTROL_MASK;
constexpr guint kAlt = GDK_MOD1_MASK;

// Pages that log the keys they receive, in `keys`.
const std::string kKeyLog =
    "<script>var keys = []; addEventListener('keydown', e => keys.push(e.key));</script>";

class BrowserKeysTest : public BrowserOnEngineTest {
 protected:
  BrowserKeysTest() : BrowserOnEngineTest(Setup{.start_now = false}) {}

  // Starts the application on the served page at `path` and waits until the main window shows it.
  ::testing::AssertionResult StartOn(const std::string& path, const std::string& title) {
    Start(path);
    return Shows(*main, title);
  }
  void Route(const std::string& path, const std::string& title, const std::string& body = "") {
    server.Route(path, "text/html",
                 "<!DOCTYPE html><html><head><title>" + title + "</title></head><body>" + body +
                     "</body></html>");
  }
  WebKitWebView* View(form1& window) {
    return dynamic_cast<WebKitEngine&>(window.WebBrowser1).view();
  }
  GtkWidget* Page(form1& window) { return GTK_WIDGET(View(window)); }
  std::string Script(const std::string& script) { return RunScript(View(*main), script); }
  // A key pressed with the focus where it is, as the keyboard sends it to the window.
  void Key(guint keyval, guint modifiers = 0) {
    PressKey(GTK_WIDGET(main->gobj()), keyval, modifiers);
    RunPending();
  }
  void Type(const std::string& text) {
    for (const char c : text) Key(gdk_unicode_to_keyval(static_cast<guint32>(c)));
  }
  // A click on the page's text, which gives the page the focus.
  void ClickPage() {
    ClickMouse(Page(*main), 20, 20);
    RunPending();
  }
  // Waits until the page has seen exactly these keys, in this order.
  ::testing::AssertionResult PageSaw(const std::string& keys) {
    if (WaitUntil([&] { return Script("keys.join()") == keys; }, kLoadTimeout))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the page saw " << Script("keys.join()");
  }
};

TEST_F(BrowserKeysTest, EnterOnThePageNeverSendsTheAddressBox) {
  Route("/page.html", "Page", "<p>some text</p>" + kKeyLog);
  ASSERT_TRUE(StartOn("/page.html", "Page"));
  ClickPage();
  ASSERT_TRUE(gtk_widget_is_focus(Page(*main)));
  main->Combo1.set_text(server.Url("/typed-not-sent"));
  for (const guint key : {GDK_KEY_Return, GDK_KEY_KP_Enter, GDK_KEY_space, GDK_KEY_x}) Key(key);
  // The page saw them all, so WebKit has answered for the Enters.
  ASSERT_TRUE(PageSaw("Enter,Enter, ,x"));
  RunPending();
  EXPECT_EQ(server.RequestCount("/typed-not-sent"), 0);
  EXPECT_EQ(main->WebBrowser1.LocationURL(), server.Url("/page.html"));
  EXPECT_EQ(main->Combo1.get_text(), server.Url("/typed-not-sent"));
  EXPECT_TRUE(gtk_widget_is_focus(Page(*main))) << "no key moved the focus off the page";
}

TEST_F(BrowserKeysTest, EnterInAFormSubmitsTheFormOnly) {
  server.Route("/sent", "text/html", "<title>Sent</title>");
  Route("/form.html", "Form", "<form action='/sent'><input id='q' name='q'></form>" + kKeyLog);
  ASSERT_TRUE(StartOn("/form.html", "Form"));
  main->Combo1.set_text(server.Url("/typed-not-sent"));
  ClickPage();
  Script("document.getElementById('q').focus()");
  Type("hi");
  Key(GDK_KEY_Return);
  ASSERT_TRUE(Shows(*main, "Sent"));
  EXPECT_EQ(main->WebBrowser1.LocationURL(), server.Url("/sent?q=hi"));
  EXPECT_EQ(server.RequestCount("/typed-not-sent"), 0);
}

TEST_F(BrowserKeysTest, KeysAPageMayWantGoToThePageFirst) {
  // One page uses Ctrl+D and F1 itself; the other uses no key.
  Route("/own.html", "Own",
        "<p>some text</p>" + kKeyLog +
            "<script>addEventListener('keydown', e => {"
            "  if ((e.ctrlKey && e.key == 'd') || e.key == 'F1') e.preventDefault(); });</script>");
  Route("/plain.html", "Plain", "<p>some text</p>" + kKeyLog);
  ASSERT_TRUE(StartOn("/own.html", "Own"));
  ClickPage();
  Key(GDK_KEY_d, kCtrl);
  Key(GDK_KEY_F1);
  Key(GDK_KEY_x);
  ASSERT_TRUE(PageSaw("d,F1,x"));
  RunPending();
  EXPECT_FALSE(home.Exists("favorites.fav")) << "the page took Ctrl+D";
  EXPECT_FALSE(app->HelpLoaded()) << "the page took F1";

  main->OpenAddress(server.Url("/plain.html"));
  ASSERT_TRUE(Shows(*main, "Plain"));
  ClickPage();
  Key(GDK_KEY_d, kCtrl);
  Key(GDK_KEY_F1);
  EXPECT_TRUE(WaitUntil([&] { return app->HelpLoaded(); }, kLoadTimeout));
  EXPECT_EQ(home.Read("favorites.fav"), server.Url("/plain.html") + "\r\n");
  EXPECT_EQ(main->lblStatus.get_text(), "Added to favorites: " + server.Url("/plain.html"));
  EXPECT_TRUE(PageSaw("d,F1"));

  // A window key runs before the page sees it, whatever the page does with keys.
  Key(GDK_KEY_l, kCtrl);
  EXPECT_TRUE(main->Combo1.is_focus());
  EXPECT_TRUE(PageSaw("d,F1"));
}

TEST_F(BrowserKeysTest, TabGoesThroughThePageAndOutOfItToTheAddressBox) {
  Route("/links.html", "Links", "<a id='one' href='/one'>one</a> <a id='two' href='/two'>two</a>");
  ASSERT_TRUE(StartOn("/links.html", "Links"));
  main->present();
  main->Image19.grab_focus();
  Key(GDK_KEY_Tab);
  ASSERT_TRUE(gtk_widget_is_focus(Page(*main)));
  const auto focused = [&](const std::string& id) {
    return WaitUntil([&] { return Script("document.activeElement.id") == id; }, kLoadTimeout);
  };
  Key(GDK_KEY_Tab);
  EXPECT_TRUE(focused("one")) << Script("document.activeElement.id");
  Key(GDK_KEY_Tab);
  EXPECT_TRUE(focused("two")) << Script("document.activeElement.id");
  // Past the page's last link the focus goes round to the address box.
  Key(GDK_KEY_Tab);
  EXPECT_TRUE(WaitUntil([&] { return main->Combo1.is_focus(); }, kLoadTimeout))
      << (main->get_focus() ? G_OBJECT_TYPE_NAME(main->get_focus()->gobj()) : "none") << " "
      << (main->get_focus() ? main->get_focus()->get_tooltip_text() : "") << " "
      << Script("document.activeElement.id") << " active " << main->is_active();
  // And back: Shift+Tab from the address box goes into the page from its end.
  Key(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_TRUE(gtk_widget_is_focus(Page(*main)));
}

TEST_F(BrowserKeysTest, TypingSurvivesAPageThatKeepsChangingItsAddress) {
  Route("/busy.html", "Busy",
        "<script>let n = 0;"
        " setInterval(() => history.replaceState(null, '', '?n=' + ++n), 250);</script>");
  ASSERT_TRUE(StartOn("/busy.html", "Busy"));
  const auto changes = [&] {
    const std::string url = main->WebBrowser1.LocationURL();
    const auto at = url.find("?n=");
    return at == std::string::npos ? 0 : std::stoi(url.substr(at + 3));
  };
  Key(GDK_KEY_l, kCtrl);
  ASSERT_TRUE(main->Combo1.is_focus());
  const int from = changes();
  Type("my.site");
  ASSERT_TRUE(WaitUntil([&] { return changes() >= from + 3; }, kLoadTimeout));
  EXPECT_EQ(main->Combo1.get_text(), "my.site");

  // Once the box is left, the page's address comes back.
  ClickPage();
  EXPECT_TRUE(WaitUntil(
      [&] { return main->Combo1.get_text().find(server.Url("/busy.html?n=")) == 0; }, kLoadTimeout))
      << main->Combo1.get_text();
}

// The box is the user's from the click on: an address change between the click, Select All and
// the first key moves neither the selection nor the cursor. (It needs the display to itself: a
// box loses its selection when another program takes the primary selection.)
TEST_F(BrowserKeysTest, SelectAllAndTypeOverAPageThatKeepsChangingItsAddress) {
  Route("/ticker.html", "Ticker",
        "<script>let tick = 0;"
        " setInterval(() => history.replaceState(null, '', '?tick=' + ++tick), 250);</script>");
  ASSERT_TRUE(StartOn("/ticker.html", "Ticker"));
  GtkWidget* box = GTK_WIDGET(main->Combo1.gobj());
  const auto tick = [&] {
    const std::string url = main->WebBrowser1.LocationURL();
    const auto at = url.find("?tick=");
    return at == std::string::npos ? 0 : std::stoi(url.substr(at + 6));
  };
  // Lets the page change its address once more.
  const auto next_tick = [&] {
    const int from = tick();
    return WaitUntil([&] { return tick() > from; }, kLoadTimeout);
  };
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ClickPage();
    ASSERT_TRUE(WaitUntil(
        [&] { return main->Combo1.get_text().find(server.Url("/ticker.html?tick=")) == 0; },
        kLoadTimeout))
        << "left, the box shows the page's address: " << main->Combo1.get_text();
    Click(box);
    RunPending();
    ASSERT_TRUE(main->Combo1.is_focus());
    ASSERT_TRUE(next_tick());
    Key(GDK_KEY_a, kCtrl);
    ASSERT_TRUE(next_tick());
    int start = 0, end = 0;
    EXPECT_TRUE(main->Combo1.get_selection_bounds(start, end) && start == 0 &&
                end == main->Combo1.get_text_length())
        << "still all selected; selected " << start << " to " << end << " of \""
        << main->Combo1.get_text() << "\"";
    Type("hello world");
    ASSERT_TRUE(next_tick());
    EXPECT_EQ(main->Combo1.get_text(), "hello world");
  }
}

TEST_F(BrowserKeysTest, TheCaptionFollowsALateTitleSafely) {
  Route("/late.html", "Early",
        "<script>setTimeout(() => document.title = 'A\\u0007B\\u001b[31mC\\u202eevil.exe', 300)"
        "</script>");
  ASSERT_TRUE(StartOn("/late.html", "Early"));
  ASSERT_TRUE(Shows(*main, "AB[31mCevil.exe"));
  EXPECT_EQ(main->Combo1.get_text(), server.Url("/late.html"));
  Script("document.title = ''");
  EXPECT_TRUE(Shows(*main, server.Url("/late.html"))) << "no title: its address";
}

TEST_F(BrowserKeysTest, BrowserKeysWorkFromThePage) {
  Route("/a.html", "A", kKeyLog);
  Route("/b.html", "B", kKeyLog);
  ASSERT_TRUE(StartOn("/a.html", "A"));
  Open(*main, "/b.html");
  ASSERT_TRUE(Shows(*main, "B"));

  ClickPage();
  Key(GDK_KEY_Left, kAlt);
  ASSERT_TRUE(Shows(*main, "A"));
  ClickPage();
  Key(GDK_KEY_Right, kAlt);
  ASSERT_TRUE(Shows(*main, "B"));
  const int asked = server.RequestCount("/b.html");
  Script("var replaced = true");  // the page F5 replaces has it, its reloaded copy not
  ClickPage();
  Key(GDK_KEY_F5);
  EXPECT_TRUE(WaitUntil([&] { return server.RequestCount("/b.html") == asked + 1; }, 30s))
      << "F5 on the page reloads it";
  // Keys pressed before the reloaded copy is there go to the page it replaces, and leave with
  // it: the copy has the same caption, so wait for the copy itself.
  ASSERT_TRUE(WaitUntil(
      [&] { return Script("typeof replaced + ' ' + document.readyState") == "undefined complete"; },
      kLoadTimeout))
      << Script("typeof replaced + ' ' + document.readyState");
  ASSERT_TRUE(Shows(*main, "B"));
  ClickPage();
  Key(GDK_KEY_l, kCtrl);
  EXPECT_TRUE(main->Combo1.is_focus());
  ClickPage();
  Key(GDK_KEY_k, kCtrl);
  EXPECT_TRUE(main->cmbsearch.get_entry()->is_focus());
  ClickPage();
  Key(GDK_KEY_x);
  EXPECT_TRUE(PageSaw("x")) << "the page saw none of the browser keys, and keeps its own";
}

TEST_F(BrowserKeysTest, SideButtonsGoBackAndForward) {
  Route("/a.html", "A");
  Route("/b.html", "B");
  ASSERT_TRUE(StartOn("/a.html", "A"));
  Open(*main, "/b.html");
  ASSERT_TRUE(Shows(*main, "B"));
  ClickMouse(Page(*main), 20, 20, 8);
  EXPECT_TRUE(Shows(*main, "A"));
  ClickMouse(Page(*main), 20, 20, 9);
  EXPECT_TRUE(Shows(*main, "B"));
}

TEST_F(BrowserKeysTest, EscapeStopsTheLoadFromThePage) {
  Route("/a.html", "A");
  const HeldPage slow(server, "/slow.html", "<title>Slow</title>");
  ASSERT_TRUE(StartOn("/a.html", "A"));
  Open(*main, "/slow.html");
  ASSERT_TRUE(WaitUntil(
      [&] { return server.RequestCount("/slow.html") == 1 && main->ProgressBar1.Visible(); },
      kLoadTimeout));
  ClickPage();
  Key(GDK_KEY_Escape);
  EXPECT_TRUE(WaitUntil([&] { return !main->ProgressBar1.Visible(); }, kLoadTimeout))
      << "the load did not stop";
}

TEST_F(BrowserKeysTest, ZoomChangesTheCssWidthOfTheSitesPages) {
  Route("/a.html", "A");
  ASSERT_TRUE(StartOn("/a.html", "A"));
  const auto css_width = [&](form1& window) {
    const std::string width = RunScript(View(window), "innerWidth");
    return width.empty() ? 0.0 : std::stod(width);
  };
  const double full = css_width(*main);
  ASSERT_GT(full, 100);
  const auto zoomed = [&](double factor) {
    return WaitUntil([&] { return std::abs(css_width(*main) - full / factor) <= 1; }, kLoadTimeout);
  };
  ClickPage();
  Key(GDK_KEY_plus, kCtrl | GDK_SHIFT_MASK);
  EXPECT_TRUE(zoomed(1.1)) << css_width(*main);
  Key(GDK_KEY_minus, kCtrl);
  Key(GDK_KEY_minus, kCtrl);
  EXPECT_TRUE(zoomed(0.9)) << css_width(*main);
  Key(GDK_KEY_0, kCtrl);
  EXPECT_TRUE(zoomed(1.0)) << css_width(*main);
  // The wheel with Ctrl over the page: up zooms in, down out; the page does not scroll.
  for (int i = 0; i < 3; ++i) Scroll(Page(*main), GDK_SCROLL_UP, kCtrl, 0, 0, 20, 20);
  EXPECT_TRUE(zoomed(1.33)) << css_width(*main);
  Scroll(Page(*main), GDK_SCROLL_DOWN, kCtrl, 0, 0, 20, 20);
  EXPECT_TRUE(zoomed(1.2)) << css_width(*main);

  // A new window on the same site shows it at the site's zoom; another site is at 100 %.
  Key(GDK_KEY_n, kCtrl);
  ASSERT_EQ(app->BrowserWindows().size(), 2u);
  form1& second = *app->BrowserWindows()[1];
  ASSERT_TRUE(Shows(second, "A"));
  EXPECT_NEAR(second.WebBrowser1.Zoom(), 1.2, 0.001);
  Route("/b.html", "B");
  OpenUrl(second, "http://localhost:" + std::to_string(server.port()) + "/b.html");
  ASSERT_TRUE(Shows(second, "B"));
  EXPECT_DOUBLE_EQ(second.WebBrowser1.Zoom(), 1.0);
  EXPECT_NEAR(main->WebBrowser1.Zoom(), 1.2, 0.001);
}

}  // namespace
}  // namespace nimbrel::test
