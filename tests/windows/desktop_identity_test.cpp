// Docks and window lists match a window to its desktop file by the window's icon name.
#include <fstream>
#include <sstream>

#include "help/frmhelp.h"
#include "support/browser_fixture.h"

namespace nimbrel::test {
namespace {

// The value of `key` in the desktop file the browser installs.
std::string DesktopFileValue(const std::string& key) {
  std::ifstream file(std::string(NIMBREL_RESOURCES) + "/org.nimbrel.Browser.desktop");
  std::string line;
  while (std::getline(file, line))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "<none>";
}

class DesktopIdentityTest : public BrowserTest {};

TEST_F(DesktopIdentityTest, WindowsCarryTheDesktopFilesIconAndItsPictures) {
  Start();
  app->Open({});
  const std::string icon = DesktopFileValue("Icon");
  EXPECT_EQ(icon, "org.nimbrel.Browser");
  std::vector<Gtk::Window*> windows{&app->help()};
  for (form1* window : app->BrowserWindows()) windows.push_back(window);
  for (Gtk::Window* window : windows) {
    SCOPED_TRACE(window->get_title());
    EXPECT_EQ(window->get_icon_name(), icon);
    // Run from its build folder, where no icon theme has the icon, it still has pictures.
    ASSERT_TRUE(window->get_icon());
    EXPECT_GE(window->get_icon()->get_width(), 48);
  }
}

}  // namespace
}  // namespace nimbrel::test
