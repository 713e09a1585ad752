// Whole browser windows on the real engine: a page's pop-up opens a browser window while the
// window allows it, and none while it blocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app.h"
#include "browser/engine/webkit_engine.h"
#include "browser/form1.h"
#include "support/http_server.h"
#include "support/scripted_message_box.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace nimbrel::test {
namespace {

using namespace std::chrono_literals;

class BrowserPopupsTest : public ::testing::Test {
 protected:
  BrowserPopupsTest() {
    server.Route("/start.html", "text/html",
                 "<html><head><title>Start</title></head><body>start</body></html>");
    server.Route("/opener.html", "text/html",
                 "<html><head><title>Opener</title></head><body onload=\"window.open("
                 "'/popup.html', 'pop', 'width=400,height=300')\">opener</body></html>");
    server.Route("/popup.html", "text/html",
                 "<html><head><title>Popup</title></head><body>popup</body></html>");
    std::filesystem::create_directories(home / "app");
    store.SaveSetting(kSettingsApp, kSettingsSection, kStartupPageKey, server.Url("/start.html"));
    app = std::make_unique<Application>(
        Services{MakeWebKitEngineFactory({home / "data", home / "cache"}, messages), messages,
                 store, Folders{home / "app", [this] { return home.path(); }}});
    main = &app->Start();
  }
  ~BrowserPopupsTest() override {
    app.reset();
    RunPending();
  }

  bool Shows(form1& window, const std::string& title) {
    return WaitUntil([&] { return window.get_title() == "Nimbrel - " + title; }, 30s);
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
};

TEST_F(BrowserPopupsTest, AllowedPopupOpensABrowserWindowOnItsPage) {
  ASSERT_TRUE(Shows(*main, "Start"));
  Open(*main, "/opener.html");
  ASSERT_TRUE(WaitUntil([&] { return app->BrowserWindows().size() == 2; }, 30s));
  form1& popup = *app->BrowserWindows()[1];
  EXPECT_TRUE(Shows(popup, "Popup"));
  EXPECT_EQ(popup.Combo1.get_text(), server.Url("/popup.html"));
  EXPECT_TRUE(popup.get_visible());
  EXPECT_TRUE(Shows(*main, "Opener"));
  EXPECT_EQ(server.RequestCount("/popup.html"), 1);
}

TEST_F(BrowserPopupsTest, BlockedPopupOpensNothingAndSaysSo) {
  ASSERT_TRUE(Shows(*main, "Start"));
  main->Image10_Click();
  ASSERT_EQ(main->AllowPopups, kFalse);
  Open(*main, "/opener.html");
  ASSERT_TRUE(WaitUntil([&] { return main->lblStatus.get_text() == "Pop-up blocked"; }, 30s));
  EXPECT_EQ(app->BrowserWindows().size(), 1u);
  EXPECT_EQ(server.RequestCount("/popup.html"), 0);
}

}  // namespace
}  // namespace nimbrel::test
