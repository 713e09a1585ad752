// The page's context menu on the real engine, used as a person does: a right-click on a link
// shows the menu, and its item is chosen from the keyboard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <fstream>
#include <iterator>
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
  ContextMenuTest() : BrowserOnEngineTest(Setup{.downloads_in_home = true}) {}

  static WebKitWebView* ViewOf(form1& window) {
    return dynamic_cast<WebKitEngine&>(window.WebBrowser1).view();
  }

  // A page that is one large link to `target`, loaded in the main window.
  ::testing::AssertionResult LinkPageLoaded(const std::string& target) {
    server.Route("/links.html", "text/html",
                 "<html><head><title>Links</title></head><body style=\"margin:0\"><a href=\"" +
                     target +
                     "\" style=\"display:block;width:400px;height:400px\">link</a></body></html>");
    Open(*main, "/links.html");
    return Shows(*main, "Links");
  }

  // Right-clicks the link of the main window's page until its context menu is shown, and
  // chooses the item `text` in it.
  ::testing::AssertionResult Choose(const std::string& link, const std::string& text) {
    GtkWidget* view = GTK_WIDGET(ViewOf(*main));
    GtkMenu* menu = nullptr;
    // The pointer comes over the link first, as the page must know it is on a link; a click
    // lost while a busy machine still sets up the page's input is made again.
    const bool shown = WaitUntil(
        [&] {
          MoveMouse(view, 100, 100);
          if (!WaitUntil([&] { return main->lblStatus.get_text() == link; }, 200ms)) return false;
          ClickMouse(view, 100, 100, 3);
          return WaitUntil([&] { return (menu = ShownMenu()) != nullptr; }, 2s);
        },
        30s);
    if (!shown) return ::testing::AssertionFailure() << "no context menu";
    std::string offered;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* child = children; child != nullptr; child = child->next)
      if (GTK_IS_MENU_ITEM(child->data))
        offered += " [" + MenuItemText(GTK_MENU_ITEM(child->data)) + "]";
    g_list_free(children);
    GtkMenuItem* item = FindMenuItem(menu, text);
    if (item == nullptr) return ::testing::AssertionFailure() << "the menu offers" << offered;
    if (!ChooseMenuItem(menu, item))
      return ::testing::AssertionFailure() << "\"" << text << "\" could not be chosen";
    return ::testing::AssertionSuccess() << offered;
  }
};

// A page the engine can show is saved, not shown, when the user asks for the file.
TEST_F(ContextMenuTest, DownloadLinkedFileSavesAShowablePageWhole) {
  std::string page = "<html><head><title>Report</title></head><body>";
  for (int i = 0; page.size() < 200000; ++i) page += "<p>line " + std::to_string(i) + "</p>";
  page += "</body></html>";
  server.Route("/report.html", "text/html", page);
  ASSERT_TRUE(LinkPageLoaded("/report.html"));
  ASSERT_TRUE(Choose(server.Url("/report.html"), "Download Linked File"));
  const std::string done = "Downloaded report.html to " + Downloads();
  EXPECT_TRUE(WaitUntil([&] { return main->lblStatus.get_text() == done; }, 30s))
      << main->lblStatus.get_text();
  ASSERT_EQ(FileNames(Downloads()), std::set<std::string>{"report.html"});
  std::ifstream saved(Downloads() + "/report.html", std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(saved), {}) == page)
      << "the file is the page, whole";
  EXPECT_EQ(main->get_title(), "Nimbrel - Links") << "the page is not shown";
  EXPECT_EQ(app->BrowserWindows().size(), 1u);
}

// The user's request, not a page's: it opens a window although pop-ups are blocked.
TEST_F(ContextMenuTest, OpenLinkInNewWindowOpensOneWhilePopupsAreBlocked) {
  server.Route("/target.html", "text/html",
               "<html><head><title>Target</title></head><body>target</body></html>");
  main->Image10_Click();  // pop-ups blocked
  ASSERT_TRUE(LinkPageLoaded("/target.html"));
  ASSERT_TRUE(Choose(server.Url("/target.html"), "Open Link in New Window"));
  ASSERT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == 2; }, 30s));
  form1& opened = *app->BrowserWindows().back();
  EXPECT_TRUE(Shows(opened, "Target"));
  EXPECT_EQ(opened.Combo1.get_text(), server.Url("/target.html"));
  EXPECT_TRUE(opened.get_visible());
  EXPECT_EQ(main->get_title(), "Nimbrel - Links") << "the first window keeps its page";
  EXPECT_EQ(server.RequestCount("/target.html"), 1);
}

}  // namespace
}  // namespace nimbrel::test
