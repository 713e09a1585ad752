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
#include "browser/engine/webkit/webkit_engine.h"
#include "browser/form1.h"
#include "support/http_server.h"
#include "support/input.h"
#include "support/scripted_desktop.h"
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
  // How the application starts: at once on the served start page, or later with Start; and
  // whether its engines save downloads in Downloads() rather than where they would by default.
  struct Setup {
    bool start_now = true;
    bool downloads_in_home = false;
  };

  BrowserOnEngineTest() : BrowserOnEngineTest(Setup{}) {}
  explicit BrowserOnEngineTest(Setup setup) {
    if (setup.downloads_in_home) downloads_ = Downloads();
    server.Route("/start.html", "text/html",
                 "<html><head><title>Start</title></head><body>start</body></html>");
    std::filesystem::create_directories(home / "app");
    if (setup.start_now) Start("/start.html");
  }
  ~BrowserOnEngineTest() override {
    app.reset();
    RunPending();
  }

  std::string Downloads() const { return home / "downloads"; }

  // Starts the application with the served page at `path` as its start-up page.
  void Start(const std::string& path) {
    store.SaveSetting(kSettingsApp, kSettingsSection, kStartupPageKey, server.Url(path));
    Services services{MakeWebKitEngineFactory({home / "data", home / "cache", downloads_}, messages),
                      messages, store, Folders{home / "app", [this] { return home.path(); }},
                      programs};
    services.private_engines = MakePrivateWebKitEngineFactory({"", "", downloads_}, messages);
    services.history_file = home / "data/history.sqlite";
    app = std::make_unique<Application>(std::move(services));
    app->signal_ended().connect([this] { ended = true; });
    main = &app->Start();
  }

  ::testing::AssertionResult Shows(form1& window, const std::string& title) {
    if (WaitUntil([&] { return window.get_title() == "Nimbrel - " + title; },
                  std::chrono::seconds(30)))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the caption is \"" << window.get_title() << "\"";
  }
  // Types `url` in the window's address box and sends it, as a person does: Ctrl+L (the box,
  // its text selected), the address, Enter. No event runs between the keys, so nothing the page
  // does meanwhile can come between them.
  void OpenUrl(form1& window, const std::string& url) {
    GtkWidget* box = GTK_WIDGET(window.Combo1.gobj());
    PressKey(GTK_WIDGET(window.gobj()), GDK_KEY_l, GDK_CONTROL_MASK);
    TypeText(box, url.c_str());
    PressKey(box, GDK_KEY_Return);
  }
  void Open(form1& window, const std::string& path) { OpenUrl(window, server.Url(path)); }

  // The page area's place in the window's client area, in pixels, and as a test's message says it.
  static Gdk::Rectangle PageArea(form1& window) {
    Gtk::Widget& page = window.WebBrowser1.widget();
    int x = 0, y = 0;
    page.translate_coordinates(*window.get_child(), 0, 0, x, y);
    return {x, y, page.get_allocated_width(), page.get_allocated_height()};
  }
  static std::string Describe(const Gdk::Rectangle& area) {
    return std::to_string(area.get_x()) + "," + std::to_string(area.get_y()) + " " +
           std::to_string(area.get_width()) + "x" + std::to_string(area.get_height());
  }

  HttpServer server;
  TempDir home;
  ScriptedMessageBox messages;
  ScriptedDesktop programs;
  SettingsStore store{home / "config"};
  std::unique_ptr<Application> app;
  form1* main = nullptr;
  bool ended = false;

 private:
  std::string downloads_;
};

}  // namespace nimbrel::test
