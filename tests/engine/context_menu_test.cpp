// The page's context menu on the real engine, used as a person does: a right-click on a link or
// a picture shows the menu, and its item is chosen from the keyboard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "engine/app_fixture.h"
#include "engine/engine_fixture.h"
#include "support/input.h"
#include "support/menu.h"

namespace nimbrel::test {
namespace {

using namespace std::chrono_literals;

class ContextMenuTest : public BrowserOnEngineTest {
 protected:
  // Serves what the menus open or save: a page, a large page and a picture.
  ContextMenuTest() : BrowserOnEngineTest(Setup{.downloads_in_home = true}) {
    std::string report = "<html><head><title>Report</title></head><body>";
    for (int i = 0; report.size() < 200000; ++i) report += "<p>line " + std::to_string(i) + "</p>";
    report += "</body></html>";
    Serve("/report.html", "text/html", report);
    Serve("/target.html", "text/html",
          "<html><head><title>Target</title></head><body>target</body></html>");
    Serve("/picture.svg", "image/svg+xml",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\">"
          "<rect width=\"400\" height=\"400\" fill=\"teal\"/></svg>");
  }
  void Serve(const std::string& path, const std::string& type, const std::string& body) {
    server.Route(path, type, body);
    served[path] = body;
  }
  std::map<std::string, std::string> served;  // each address's body

  static WebKitWebView* ViewOf(form1& window) {
    return dynamic_cast<WebKitEngine&>(window.WebBrowser1).view();
  }

  // Loads a page in the main window whose top left 400 x 400 pixels are `element`.
  ::testing::AssertionResult PageLoaded(const std::string& element) {
    server.Route("/page.html", "text/html",
                 "<html><head><title>Page</title></head><body style=\"margin:0\">" + element +
                     "</body></html>");
    Open(*main, "/page.html");
    return Shows(*main, "Page");
  }

  // Right-clicks the main window's page at (100, 100) until its context menu offers the item
  // `text`, and chooses it. A click that comes while a busy machine still sets up the page's
  // input, or before the page knows what is under the pointer, gives a menu without it: that
  // menu is closed with Escape and the page clicked again.
  ::testing::AssertionResult Choose(const std::string& text) {
    GtkWidget* view = GTK_WIDGET(ViewOf(*main));
    GtkMenu* menu = nullptr;
    GtkMenuItem* item = nullptr;
    std::string offered;
    const bool shown = WaitUntil(
        [&] {
          MoveMouse(view, 100, 100);
          ClickMouse(view, 100, 100, 3);
          if (!WaitUntil([&] { return (menu = ShownMenu()) != nullptr; }, 2s)) return false;
          if ((item = FindMenuItem(menu, text)) != nullptr) return true;
          offered = MenuTexts(menu);
          PressKey(gtk_widget_get_toplevel(GTK_WIDGET(menu)), GDK_KEY_Escape);
          WaitUntil([] { return ShownMenu() == nullptr; }, 2s);
          return false;
        },
        30s);
    if (!shown) return ::testing::AssertionFailure() << "the menu offers " << offered;
    if (!ChooseMenuItem(menu, item))
      return ::testing::AssertionFailure() << "\"" << text << "\" could not be chosen";
    return ::testing::AssertionSuccess();
  }
};

// What the page shows under the pointer.
constexpr const char* kReportLink =
    "<a href=\"/report.html\" style=\"display:block;width:400px;height:400px\">link</a>";
constexpr const char* kTargetLink =
    "<a href=\"/target.html\" style=\"display:block;width:400px;height:400px\">link</a>";
constexpr const char* kPicture =
    "<img src=\"/picture.svg\" style=\"display:block;width:400px;height:400px\">";
constexpr const char* kLinkedPicture =
    "<a href=\"/target.html\"><img src=\"/picture.svg\" "
    "style=\"display:block;width:400px;height:400px\"></a>";

// An item of the context menu on the page's `element`, and the address it saves (under the
// name `saved_as`) or opens in a new window.
struct MenuCase {
  const char* kind;
  const char* element;
  const char* item;
  const char* address;
  const char* saved_as = "";
  // How many times the server is asked for the address in all (the page's own showing of it
  // included); 0: not counted.
  int requests = 0;
};
void PrintTo(const MenuCase& c, std::ostream* out) {
  *out << c.kind;
}

class ContextMenuItemTest : public ContextMenuTest,
                            public ::testing::WithParamInterface<MenuCase> {};
std::string CaseName(const ::testing::TestParamInfo<MenuCase>& info) {
  return info.param.kind;
}

using ContextMenuDownloadTest = ContextMenuItemTest;

TEST_P(ContextMenuDownloadTest, SavesTheFileWholeInTheDownloadFolder) {
  const MenuCase& c = GetParam();
  ASSERT_TRUE(PageLoaded(c.element));
  ASSERT_TRUE(Choose(c.item));
  const std::string done = std::string("Downloaded ") + c.saved_as + " to " + Downloads();
  EXPECT_TRUE(WaitUntil([&] { return main->lblStatus.get_text() == done; }, 30s))
      << main->lblStatus.get_text();
  ASSERT_EQ(FileNames(Downloads()), std::set<std::string>{c.saved_as});
  std::ifstream saved(Downloads() + "/" + c.saved_as, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(saved), {}) == served[c.address])
      << "the file is whole";
  EXPECT_EQ(main->get_title(), "Nimbrel - Page") << "the window keeps its page";
  EXPECT_EQ(app->BrowserWindows().size(), 1u);
  EXPECT_EQ(server.RequestCount(c.address), c.requests);
}

INSTANTIATE_TEST_SUITE_P(
    Items, ContextMenuDownloadTest,
    ::testing::Values(
        // A page the engine can show is saved, not shown, when the user asks for the file.
        MenuCase{"Link", kReportLink, "Download Linked File", "/report.html", "report.html", 1},
        // Shown by the page, then saved: the page's copy is not kept (no-store).
        MenuCase{"Image", kPicture, "Save Image As", "/picture.svg", "picture.svg", 2}),
    CaseName);

using ContextMenuNewWindowTest = ContextMenuItemTest;

// The user's request, not a page's: it opens a window although pop-ups are blocked.
TEST_P(ContextMenuNewWindowTest, OpensOneWhilePopupsAreBlocked) {
  ASSERT_TRUE(WaitUntil([&] { return main->get_mapped(); }, 30s));
  Click(GTK_WIDGET(main->Image10.gobj()));  // pop-ups blocked
  ASSERT_TRUE(PageLoaded(GetParam().element));
  ASSERT_TRUE(Choose(GetParam().item));
  ASSERT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == 2; }, 30s));
  form1& opened = *app->BrowserWindows().back();
  const std::string address = server.Url(GetParam().address);
  EXPECT_TRUE(WaitUntil([&] { return opened.Combo1.get_text() == address; }, 30s))
      << opened.Combo1.get_text();
  EXPECT_TRUE(opened.get_visible());
  EXPECT_EQ(main->get_title(), "Nimbrel - Page") << "the first window keeps its page";
  EXPECT_EQ(main->Combo1.get_text(), server.Url("/page.html"));
}

INSTANTIATE_TEST_SUITE_P(
    Items, ContextMenuNewWindowTest,
    ::testing::Values(
        MenuCase{"Link", kTargetLink, "Open Link in New Window", "/target.html"},
        MenuCase{"Image", kPicture, "Open Image in New Window", "/picture.svg"},
        // On a linked picture both are offered, each with its own address.
        MenuCase{"ImageOfALink", kLinkedPicture, "Open Image in New Window", "/picture.svg"},
        MenuCase{"LinkOfAnImage", kLinkedPicture, "Open Link in New Window", "/target.html"}),
    CaseName);

}  // namespace
}  // namespace nimbrel::test
