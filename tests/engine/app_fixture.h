// Whole browser windows on the real engine: an application on a temporary profile, a scripted
// message box and a local server, with the start-up page served by it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "browser/engine/webkit_engine.h"
#include "browser/form1.h"
#include "support/http_server.h"
#include "support/scripted_message_box.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace nimbrel::test {

// The status texts a window's engine raises while the log lives.
class StatusLog {
 public:
  explicit StatusLog(form1& window)
      : connection_(window.WebBrowser1.StatusTextChange.connect(
            [this](const std::string& text) { texts.push_back(text); })) {}
  ~StatusLog() { connection_.disconnect(); }
  StatusLog(const StatusLog&) = delete;
  StatusLog& operator=(const StatusLog&) = delete;

  std::vector<std::string> texts;

 private:
  sigc::connection connection_;
};

class BrowserOnEngineTest : public ::testing::Test {
 protected:
  BrowserOnEngineTest() {
    server.Route("/start.html", "text/html",
                 "<html><head><title>Start</title></head><body>start</body></html>");
    std::filesystem::create_directories(home / "app");
    store.SaveSetting(kSettingsApp, kSettingsSection, kStartupPageKey, server.Url("/start.html"));
    app = std::make_unique<Application>(
        Services{MakeWebKitEngineFactory({home / "data", home / "cache"}, messages), messages, store,
                 Folders{home / "app", [this] { return home.path(); }}});
    app->signal_ended().connect([this] { ended = true; });
    main = &app->Start();
  }
  ~BrowserOnEngineTest() override {
    app.reset();
    RunPending();
  }

  bool Shows(form1& window, const std::string& title) {
    return WaitUntil([&] { return window.get_title() == "Nimbrel - " + title; },
                     std::chrono::seconds(30));
  }
  void Open(form1& window, const std::string& path) {
    window.Combo1.set_text(server.Url(path));
    window.cmdgo_Click();
  }

  HttpServer server;
  TempDir home;
  ScriptedMessageBox messages;
  SettingsStore store{home / "config"};
  std::unique_ptr<Application> app;
  form1* main = nullptr;
  bool ended = false;
};

}  // namespace nimbrel::test
