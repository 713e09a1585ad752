// A whole application for window tests: fake engines, a scripted message box, and a settings
// store, application folder and working folder of its own.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gdk/gdkwayland.h>

#include <filesystem>
#include <memory>

#include "app.h"
#include "browser/form1.h"
#include "platform/settings_store.h"
#include "support/fake_engine.h"
#include "support/input.h"
#include "support/scripted_desktop.h"
#include "support/scripted_message_box.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace nimbrel::test {

// A window's client area in twips: inside the frame, title bar and shadow, whether the desktop
// or the toolkit draws them.
inline int ClientWidthOf(Gtk::Window& window) {
  return window.get_child()->get_allocated_width() * 15;
}
inline int ClientHeightOf(Gtk::Window& window) {
  return window.get_child()->get_allocated_height() * 15;
}

// Restores a window that its start-up maximized. Where the desktop maximizes windows (Wayland's
// compositor; the tests' X server runs no window manager, which would), the maximize is waited
// for first, so that it cannot arrive after the restore.
inline void Unmaximize(Gtk::Window& window) {
  const auto maximized = [&] {
    return window.get_window() &&
           (window.get_window()->get_state() & Gdk::WINDOW_STATE_MAXIMIZED) != 0;
  };
  if (GDK_IS_WAYLAND_DISPLAY(window.get_display()->gobj()))
    WaitUntil(maximized, std::chrono::seconds(5));
  window.unmaximize();
  WaitUntil([&] { return !maximized(); }, std::chrono::seconds(5));
}

class BrowserTest : public ::testing::Test {
 protected:
  BrowserTest() {
    std::filesystem::create_directories(home / "app");
    std::filesystem::create_directories(home / "work");
  }
  ~BrowserTest() override {
    app.reset();
    RunPending();
  }

  // Makes the application; call after arranging the store and the files. `addresses` are those
  // handed to the browser on its command line.
  Application& Start(const std::vector<std::string>& addresses = {},
                     bool private_windows = false) {
    app = std::make_unique<Application>(Services{
        engines.factory(), messages, store, Folders{home / "app", [this] { return home / "work"; }},
        desktop, [this] { return task_limits(); }, engines.private_factory(), session_file,
        home / "data/history.sqlite"});
    app->signal_ended().connect([this] { ended = true; });
    main = &app->Start(addresses, private_windows);
    RunPending();
    return *app;
  }

  void StoreStartupPage(const std::string& page) {
    store.SaveSetting(kSettingsApp, kSettingsSection, kStartupPageKey, page);
  }
  std::string StoredStartupPage() {
    return store.GetSetting(kSettingsApp, kSettingsSection, kStartupPageKey, "<none>");
  }
  FakeEngine& EngineOf(form1& window) { return static_cast<FakeEngine&>(window.WebBrowser1); }
  // Clicks the window's close box.
  void Close(Gtk::Window& window) {
    PressCloseBox(GTK_WIDGET(window.gobj()));
    RunPending();
  }

  // Types one key into `window` as the keyboard would: it goes to the focused control first.
  void PressKey(Gtk::Window& window, guint keyval) {
    test::PressKey(GTK_WIDGET(window.gobj()), keyval);
    RunPending();
  }

  // Clicks a shown control as a person does, then lets what the click started run.
  void Click(Gtk::Widget& control) {
    test::Click(control.gobj());
    RunPending();
  }
  // Waits until a window is on the screen, so that its controls can be clicked.
  void WaitShown(Gtk::Window& window) {
    ASSERT_TRUE(WaitUntil([&] { return window.get_mapped(); }, std::chrono::seconds(5)));
    RunPending();
  }
  // Waits until a shown window has the keyboard, for tests of what the focus looks like: on
  // Wayland the compositor activates a new window a moment after it is on the screen.
  void WaitActive(Gtk::Window& window) {
    WaitShown(window);
    ASSERT_TRUE(WaitUntil([&] { return window.is_active(); }, std::chrono::seconds(5)));
  }

  TempDir home;
  ScriptedMessageBox messages;
  ScriptedDesktop desktop;
  SettingsStore store{home / "config"};
  FakeEngines engines;
  // The limits on new processes as the application reads them: this machine's, unless a test
  // puts others in.
  std::function<std::vector<TaskLimit>()> task_limits = CurrentTaskLimits;
  // Where the application keeps the last session; empty (unless a test sets it): nowhere.
  std::string session_file;
  std::unique_ptr<Application> app;
  form1* main = nullptr;
  bool ended = false;
};

}  // namespace nimbrel::test
