// What the tests of the program as a whole share: a session of their own, a loopback server,
// and the built browser to start in it.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/program.h"
#include "platform/settings_store.h"
#include "support/http_server.h"
#include "support/wait.h"

namespace nimbrel::test {

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() { std::filesystem::create_directories(folder()); }

  // Starts the browser with `arguments`, in the test's working folder.
  std::unique_ptr<Program> Launch(const std::vector<std::string>& arguments) {
    return std::make_unique<Program>(NIMBREL_EXECUTABLE, arguments, session, folder());
  }
  std::string folder() const { return session.home / "work"; }

  // The start-up page, stored where the browser reads it.
  void StoreStartupPage(const std::string& page) {
    SettingsStore(session.home / "config")
        .SaveSetting("Nimbrel Browser", "Settings", "Start-Up Page", page);
  }
  // A page at `path` whose name (its title) is `name`.
  void Page(const std::string& path, const std::string& name) {
    server.Route(path, "text/html", "<!DOCTYPE html><title>" + name + "</title><p>" + name);
  }

  // Waits until `program` shows exactly the windows titled `titles` (in any order).
  static bool WaitForWindows(const Program& program, std::vector<std::string> titles) {
    std::sort(titles.begin(), titles.end());
    return WaitUntil(
        [&] {
          auto shown = ShownWindowTitles(program.pid());
          std::sort(shown.begin(), shown.end());
          return shown == titles;
        },
        kShowTimeout);
  }

  Session session;
  HttpServer server;
};

}  // namespace nimbrel::test
