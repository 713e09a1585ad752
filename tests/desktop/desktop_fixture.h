// What the tests of the program as a whole share: a session of their own, a loopback server,
// and the built browser to start in it.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "desktop/program.h"
#include "platform/settings_store.h"
#include "support/http_server.h"
#include "support/wait.h"

namespace nimbrel::test {

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() {
    HoldDisplay();
    std::filesystem::create_directories(folder());
  }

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
  // A page at `path` named `name`, the title that marks it as this test's own.
  void Page(const std::string& path, const std::string& name) {
    server.Route(path, "text/html", "<!DOCTYPE html><title>" + Named(name) + "</title><p>" + name);
  }
  // Page names carry the server's port, so that the windows of tests that run side by side on
  // the same display never pass for each other's.
  std::string Named(const std::string& name) const {
    return name + " #" + std::to_string(server.port());
  }

  // This test's shown windows: the title of each browser window showing one of its pages, and
  // the window's client leader, which tells one process from another.
  std::map<std::string, unsigned long> Windows() const {
    const std::string mark = " #" + std::to_string(server.port());
    std::map<std::string, unsigned long> ours;
    for (const ShownWindow& window : ShownWindows())
      if (window.title.size() > mark.size() &&
          window.title.compare(window.title.size() - mark.size(), mark.size(), mark) == 0)
        ours[window.title] = window.leader;
    return ours;
  }
  // Waits until this test's shown windows are exactly those showing the pages `names`.
  bool WaitForWindows(const std::vector<std::string>& names) const {
    std::vector<std::string> titles;
    for (const std::string& name : names) titles.push_back("Nimbrel - " + Named(name));
    std::sort(titles.begin(), titles.end());
    return WaitUntil(
        [&] {
          std::vector<std::string> shown;
          for (const auto& [title, leader] : Windows()) shown.push_back(title);
          return shown == titles;
        },
        kShowTimeout);
  }
  std::string DescribeWindows() const {
    std::string text = "shown:";
    for (const ShownWindow& window : ShownWindows())
      text += " '" + window.title + "' (" + std::to_string(window.leader) + ")";
    return text;
  }

  Session session;
  HttpServer server;
};

}  // namespace nimbrel::test
