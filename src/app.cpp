#include "app.h"

#include <glibmm/main.h>

#include <algorithm>
#include <filesystem>

#include "browser/form1.h"
#include "downloads/frmDownloads.h"
#include "favorites/frmFavorites.h"
#include "favorites/list_files.h"
#include "help/frmhelp.h"
#include "history/history_store.h"
#include "platform/failure.h"
#include "session/last_session.h"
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

namespace {
// The start-up page the restore question waits for may never come (a server that does not
// answer): the question is asked after this long all the same.
constexpr unsigned kOfferAnywayMs = 3000;
}  // namespace

Application::Application(Services services)
    : services_(std::move(services)), session_(services_.session_file, [this] {
        // Private windows leave no trace, in the session as anywhere else.
        std::vector<std::string> addresses;
        for (const auto& window : windows_)
          if (!window->WebBrowser1.Private()) addresses.push_back(window->WebBrowser1.LocationURL());
        return addresses;
      }) {
  if (!services_.history_file.empty())
    history_ = std::make_unique<HistoryStore>(services_.history_file);
}

Application::~Application() {
  refusal_pending_.disconnect();
  offer_shown_.disconnect();
  offer_anyway_.disconnect();
  history_trouble_.disconnect();
}

form1& Application::Start(const std::vector<std::string>& addresses, bool private_windows) {
  const std::vector<std::string> saved = session_.ReadSaved();
  const SessionStart session = DecideSessionStart(saved, !addresses.empty() || private_windows);
  // Until the user has answered, the saved pages stay in the file: a run killed meanwhile
  // offers them again.
  session_.Carry(session.ask ? saved : session.carried);
  form1& main = addresses.empty() ? NewBrowserWindow(nullptr, std::nullopt, private_windows)
                                  : NewBrowserWindow(nullptr, addresses[0], private_windows);
  main.show();
  // A history that could not be read is told once the main window is up.
  if (const std::string trouble = history_ ? history_->TakeTrouble() : ""; !trouble.empty())
    history_trouble_ = Glib::signal_idle().connect([this, trouble] {
      messages().Show(trouble, Buttons::OK, Icon::Error, kAppTitle);
      return false;
    });
  if (addresses.size() > 1) Open({addresses.begin() + 1, addresses.end()}, private_windows);
  if (session.ask) OfferLastSession(main, session.offered);
  return main;
}

void Application::OfferLastSession(form1& main, std::vector<std::string> offered) {
  auto ask = [this, offered = std::move(offered)] {
    offer_shown_.disconnect();
    offer_anyway_.disconnect();
    // Asked from the main loop: the start-up page's own notification is over by then.
    Glib::signal_idle().connect_once([this, offered] {
      if (windows_.empty()) return;  // closed meanwhile: the pages wait for the next start
      const bool yes = messages().Show(RestoreQuestionText(offered.size()), Buttons::YesNo,
                                       Icon::Question, kAppTitle) == IDYES;
      session_.Carry({});
      if (yes) RestoreLastSession(offered);
    });
  };
  offer_shown_ = main.WebBrowser1.NavigateComplete2.connect(ask);
  offer_anyway_ = Glib::signal_timeout().connect(
      [ask] {
        ask();
        return false;
      },
      kOfferAnywayMs);
}

void Application::RestoreLastSession(const std::vector<std::string>& offered) {
  auto address = offered.begin();
  if (address == offered.end()) return;
  // The first page takes the main window, unless that one closed or is private.
  form1* main = MainWindow();
  if (main != nullptr && !main->WebBrowser1.Private()) {
    main->OpenAddress(*address);
    ++address;
  }
  for (; address != offered.end(); ++address)
    if (OpenBrowserWindow(*address) == nullptr) return;
}

void Application::SessionChanged() {
  session_.Changed();
}

void Application::Open(const std::vector<std::string>& addresses, bool private_windows) {
  if (addresses.empty()) {
    OpenBrowserWindow(std::nullopt, private_windows);
    return;
  }
  // A thousand addresses on a command line would open a thousand windows.
  if (addresses.size() > kWindowsOpenedWithoutAsking &&
      messages().Show("Open " + std::to_string(addresses.size()) + " windows?", Buttons::YesNo,
                      Icon::Question, kAppTitle) != IDYES)
    return;
  // A window that could not be made (most often for want of processes) is not tried again for
  // every address left.
  for (const std::string& address : addresses)
    if (OpenBrowserWindow(address, private_windows) == nullptr) return;
}

form1* Application::OpenBrowserWindow(const std::optional<std::string>& address,
                                      bool private_window) {
  form1* window = nullptr;
  if (!Try([&] { window = &NewBrowserWindow(nullptr, address, private_window); })) return nullptr;
  Try([&] { window->show(); });
  Try([&] { window->present(); });
  return window;
}

form1& Application::NewBrowserWindow(BrowserEngine* related,
                                     const std::optional<std::string>& address,
                                     bool private_window) {
  // WebKit ends the whole application, every window lost, when it cannot start a web process.
  if (windows_.size() >= kMostBrowserWindows ||
      (services_.task_limits && !RoomForAnotherWindow(services_.task_limits()))) {
    TellTooManyWindows(related != nullptr);
    throw Failure(kTooManyWindowsText);
  }
  // A page's window comes from its engine, which keeps the page's own website data.
  const bool private_engine = related != nullptr ? related->Private() : private_window;
  if (private_engine && !services_.private_engines)
    throw Failure("Private windows cannot be opened here.");
  auto window = std::make_shared<form1>(
      *this, private_engine ? services_.private_engines(related) : services_.engines(related));
  windows_.push_back(window);
  window->Form_Load(address);
  SessionChanged();
  return *window;
}

void Application::TellTooManyWindows(bool page_asked) {
  // A page that keeps asking for pop-ups is not answered with box after box.
  if (page_asked && page_refusal_told_) return;
  if (page_asked) page_refusal_told_ = true;
  // The window may be asked for inside the engine's own signal, where no modal box may run.
  if (refusal_pending_.connected()) return;
  refusal_pending_ = Glib::signal_idle().connect([this] {
    messages().Show(kTooManyWindowsText, Buttons::OK, Icon::Error, kAppTitle);
    return false;
  });
}

void Application::UnloadBrowserWindow(form1& window) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& w) { return w.get() == &window; });
  if (it == windows_.end()) return;
  // The favorites window goes first: when its list cannot be saved and the user keeps it, this
  // window stays open too.
  if (favorites_ && !UnloadFavorites()) return;
  auto doomed = *it;
  windows_.erase(it);
  page_refusal_told_ = false;  // there may be room again
  doomed->Form_Unload();
  Bury(doomed);
  // The last window closed is a normal end: nothing is left to restore.
  if (windows_.empty())
    session_.End();
  else
    SessionChanged();
  // The Downloads window acts through the browser windows' engines: it goes with the last.
  if (windows_.empty()) Bury(downloads_window_);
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

std::optional<std::string> Application::MainAddress() const {
  form1* window = MainWindow();
  if (window == nullptr) return std::nullopt;
  return window->Address();
}

bool Application::OpenInMainWindow(const std::string& text) {
  form1* window = MainWindow();
  if (window == nullptr) return false;
  window->OpenAddress(text);
  return true;
}

std::string Application::StartupPage() {
  return settings().StartupPage();
}

void Application::ShowSettings() {
  settings().present();
}
void Application::ShowFavorites() {
  favorites().present();
}
void Application::ShowHelp() {
  help().present();
}
void Application::ShowDownloads() {
  downloads_window().present();
}

void Application::AddFavorite(const std::string& address) {
  if (favorites_ != nullptr) {
    favorites_->AddAndSave(address);
    return;
  }
  const std::string path = folders().working() + "/" + kFavoritesFile;
  std::vector<std::string> entries;
  // Only where nothing is there does the list start empty: a pipe or a device under the name
  // is refused by the reader, and nothing is written in its place.
  std::error_code lookup;
  if (FileExists(path) || std::filesystem::exists(path, lookup)) ReadLines(path, entries);
  entries.push_back(address);
  SaveListBox(path, entries);
}

// Both Clear commands empty the application folder's file, the one every new browser window
// fills its quick list from, while the favorites window keeps its list in the working folder
// and writes it back there when it is unloaded. This is deliberate: clearing takes the
// favorites out of new browser windows at once, and the favorites window's own (emptied) list
// reaches its file at unload, whichever folder that is.
void Application::ClearFavorites(const std::function<void()>& empty_list) {
  std::string failed;
  try {
    SaveListBox(folders().application + "/" + kFavoritesFile, {});
  } catch (const Failure& failure) {
    failed = failure.what();
  }
  empty_list();
  if (failed.empty())
    messages().Show("Favorites Cleared!", Buttons::OK, Icon::Information, kAppTitle);
  else
    messages().Show(failed, Buttons::OK, Icon::Error, kAppTitle);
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

bool Application::UnloadFavorites() {
  if (!favorites_) return true;
  const auto saving = favorites_;  // alive while its question is open
  if (!saving->Form_Unload()) return false;
  Bury(favorites_);
  CheckEnd();
  return true;
}

frmhelp& Application::help() {
  if (!help_) help_ = std::make_shared<frmhelp>(*this);
  return *help_;
}

void Application::UnloadHelp() {
  Bury(help_);
  CheckEnd();
}

frmDownloads& Application::downloads_window() {
  if (!downloads_window_) {
    downloads_window_ = std::make_shared<frmDownloads>(*this);
    downloads_window_->Form_Load();
  }
  return *downloads_window_;
}

void Application::UnloadDownloadsWindow() {
  Bury(downloads_window_);
  CheckEnd();
}

void Application::CancelDownload(int id) {
  // The engines share the session's downloads, but private windows keep theirs in a web context
  // of their own: one engine of each kind is asked.
  bool asked[2] = {false, false};
  for (const auto& window : windows_)
    if (!std::exchange(asked[window->WebBrowser1.Private() ? 1 : 0], true))
      window->WebBrowser1.CancelDownload(id);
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
