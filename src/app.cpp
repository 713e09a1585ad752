#include "app.h"

#include <glibmm/main.h>

#include <algorithm>

#include "browser/form1.h"
#include "favorites/frmFavorites.h"
#include "help/frmhelp.h"
#include "settings/frmSettings.h"

namespace nimbrel {

namespace {

// An unloaded window goes out of sight at once, but its object lives until the handler that
// unloaded it (often one of its own) has returned.
template <class Window>
void Bury(std::shared_ptr<Window>& window) {
  if (!window) return;
  window->hide();
  Glib::signal_idle().connect_once([doomed = std::move(window)] {});
  window = nullptr;
}

}  // namespace

Application::Application(Services services) : services_(std::move(services)) {}

Application::~Application() = default;

form1& Application::Start() {
  form1& main = NewBrowserWindow();
  main.show();
  return main;
}

form1& Application::NewBrowserWindow(BrowserEngine* related) {
  auto window = std::make_shared<form1>(*this, services_.engines(related));
  windows_.push_back(window);
  window->Form_Load();
  return *window;
}

void Application::UnloadBrowserWindow(form1& window) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& w) { return w.get() == &window; });
  if (it == windows_.end()) return;
  auto doomed = *it;
  windows_.erase(it);
  doomed->Form_Unload();
  Bury(doomed);
  CheckEnd();
}

std::vector<form1*> Application::BrowserWindows() const {
  std::vector<form1*> result;
  for (const auto& w : windows_) result.push_back(w.get());
  return result;
}

form1* Application::MainWindow() const {
  return windows_.empty() ? nullptr : windows_.front().get();
}

std::shared_ptr<form1> Application::Keep(form1& window) const {
  return window.shared_from_this();
}

frmSettings& Application::settings() {
  if (!settings_) {
    settings_ = std::make_shared<frmSettings>(*this);
    settings_->Form_Load();
  }
  return *settings_;
}

void Application::UnloadSettings() {
  Bury(settings_);
  CheckEnd();
}

frmFavorites& Application::favorites() {
  if (!favorites_) {
    auto loading = std::make_shared<frmFavorites>(*this);
    loading->Form_Load();  // a failing load leaves the window not loaded
    favorites_ = std::move(loading);
  }
  return *favorites_;
}

void Application::UnloadFavorites() {
  if (!favorites_) return;
  auto doomed = favorites_;
  favorites_ = nullptr;
  doomed->Form_Unload();
  Bury(doomed);
  CheckEnd();
}

frmhelp& Application::help() {
  if (!help_) help_ = std::make_shared<frmhelp>(*this);
  return *help_;
}

void Application::UnloadHelp() {
  Bury(help_);
  CheckEnd();
}

bool Application::Ended() const {
  return windows_.empty() && !settings_ && !favorites_ && !help_;
}

std::shared_ptr<void> Application::HoldEnd() {
  ++end_holds_;
  return std::shared_ptr<void>(nullptr, [this](void*) {
    --end_holds_;
    CheckEnd();
  });
}

void Application::CheckEnd() {
  if (Ended() && end_holds_ == 0 && !ended_raised_) {
    ended_raised_ = true;
    ended_.emit();
  }
}

}  // namespace nimbrel
