// The application: its browser windows, the shared windows, and its end.
#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser/engine/browser_engine.h"
#include "browser/engine/rules/download_list.h"
#include "platform/desktop.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/processes.h"
#include "platform/settings_store.h"
#include "session/session_keeper.h"

namespace nimbrel {

class form1;
class frmSettings;
class frmFavorites;
class frmhelp;
class frmDownloads;
class HistoryStore;

// Where the start-up page lives in the settings store.
inline const std::string kSettingsApp = "Nimbrel Browser";
inline const std::string kSettingsSection = "Settings";
inline const std::string kStartupPageKey = "Start-Up Page";

// The address box's text when a browser window is made, and the seed of the favorites list.
inline const std::string kDefaultSiteAddress = "https://www.debian.org";
// The favorites file's name, in the application folder or in the working folder.
inline const std::string kFavoritesFile = "favorites.fav";

// A launch that hands over more addresses than this asks before opening their windows.
constexpr std::size_t kWindowsOpenedWithoutAsking = 20;

// The most browser windows open at once. Each window's page process is a client of the display
// server, which takes about 256 in all for the whole desktop and ends a program it refuses.
constexpr std::size_t kMostBrowserWindows = 100;

// Why a browser window was refused: the machine is close to its limit on processes, or on
// windows.
inline const std::string kTooManyWindowsText =
    "Too many windows are open: close some before opening more.";

struct Services {
  EngineFactory engines;
  MessageBox& messages;
  SettingsStore& store;
  Folders folders;
  Desktop& desktop;
  // The limits on new processes and their use now, read before each browser window opens.
  std::function<std::vector<TaskLimit>()> task_limits = CurrentTaskLimits;
  // The engines of private windows: website data in memory only, shared by the private windows
  // and gone with the last of them. Empty: no private window can be made.
  EngineFactory private_engines = nullptr;
  // Where the addresses of the open browser windows are kept for the next start; empty: they
  // are not kept.
  std::string session_file = {};
  // The database of the visited pages and the sites' zoom; with none, nothing is remembered.
  std::string history_file = "";
};

class Application {
 public:
  explicit Application(Services services);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Makes the main window, which runs its start-up sequence, and shows it. Addresses handed
  // to the browser at its start: the main window opens the first instead of the start-up page,
  // and the further ones open as Open opens them. `private_windows`: the main window and those
  // further ones are private. A plain start (no address, not private) then offers the pages the
  // last run left open, once the main window has shown its start-up page; any other start
  // keeps them for the next plain one.
  form1& Start(const std::vector<std::string>& addresses = {}, bool private_windows = false);
  // Addresses handed over by a later launch of the browser: each opens in a new browser window,
  // after a Yes to "Open N windows?" when there are more than kWindowsOpenedWithoutAsking; with
  // none, one new window opens as New Window makes it. Once a window cannot be made, the rest
  // are not tried. `private_windows`: the windows are private ones.
  void Open(const std::vector<std::string>& addresses, bool private_windows = false);
  // New Window's steps, each tried in turn: makes a browser window (on `address` instead of the
  // start-up page, if given; private if asked), shows it and brings it forward. Null when it
  // could not be made.
  form1* OpenBrowserWindow(const std::optional<std::string>& address = std::nullopt,
                           bool private_window = false);

  // A new browser window, loaded (its start-up sequence has run) and still hidden. `related`
  // is the engine of the page that asked for it, if any (a private page's window is private);
  // `address`, one handed to the browser, opens instead of the start-up page. With too few
  // processes left to start its engine's, the window is refused: Failure is thrown, and
  // kTooManyWindowsText shown once the caller is done.
  form1& NewBrowserWindow(BrowserEngine* related = nullptr,
                          const std::optional<std::string>& address = std::nullopt,
                          bool private_window = false);
  // A browser window that is not private shows another page: the last session's file follows.
  void SessionChanged();
  // Runs the window's close steps and unloads it.
  void UnloadBrowserWindow(form1& window);
  // The loaded browser windows, first made first.
  std::vector<form1*> BrowserWindows() const;
  // The window the favorites window works with: the main window, or once that has closed, the
  // first browser window that remains. Null when none is loaded.
  form1* MainWindow() const;
  // Keeps a browser window's object alive while one of its handlers still runs.
  std::shared_ptr<form1> Keep(form1& window) const;

  // What the favorites window reads from and sends to the main window: the text of its address
  // box, and form1::OpenAddress on it. Empty, and false, when no browser window is loaded.
  std::optional<std::string> MainAddress() const;
  bool OpenInMainWindow(const std::string& text);

  // The start-up page as the settings window's box holds it now, saved or not (the window is
  // loaded, hidden, when it is not loaded yet). Empty means none.
  std::string StartupPage();

  // Shows a shared window, modeless and tied to no browser window, loading it first when it is
  // not loaded. ShowFavorites throws Failure when the list cannot be read.
  void ShowSettings();
  void ShowFavorites();
  void ShowHelp();
  void ShowDownloads();

  // Appends `address` to the favorites kept in the working folder's favorites.fav and saves
  // them at once: to the favorites window's list while it is loaded, which would otherwise save
  // over the file later. Throws Failure naming the file and the reason when the file cannot be
  // read or saved; the file then stays as it was.
  void AddFavorite(const std::string& address);

  // Clear and Clear All: empties favorites.fav in the application folder, runs `empty_list`
  // (the window's own list), then reports the outcome in a message box.
  void ClearFavorites(const std::function<void()>& empty_list);

  // The shared windows, each loaded (hidden) on first use.
  frmSettings& settings();
  bool SettingsLoaded() const { return settings_ != nullptr; }
  void UnloadSettings();

  frmFavorites& favorites();
  bool FavoritesLoaded() const { return favorites_ != nullptr; }
  // Saves the favorites window's list and unloads it; false when the save failed and the user
  // chose to keep the window.
  bool UnloadFavorites();

  frmhelp& help();
  bool HelpLoaded() const { return help_ != nullptr; }
  void UnloadHelp();

  // The Downloads window. It does not keep the application running: the last browser window
  // unloads it as it goes.
  frmDownloads& downloads_window();
  bool DownloadsWindowLoaded() const { return downloads_window_ != nullptr; }
  void UnloadDownloadsWindow();

  // Cancels the session's download `id` through the engine of a loaded browser window (the
  // engines share the session's downloads), and of a private one (the private windows share
  // theirs); nothing when no browser window is loaded.
  void CancelDownload(int id);

  // While the returned token lives the application does not end, even with no window loaded:
  // a page's pop-up request whose window was closed meanwhile is still making the new one.
  std::shared_ptr<void> HoldEnd();

  // True once no window is loaded any more: the application has ended.
  bool Ended() const;
  // Raised once, when the last loaded window has been unloaded.
  sigc::signal<void()>& signal_ended() { return ended_; }

  // The user's answers to pages' permission questions in this session, by site and kind.
  std::map<std::pair<std::string, Permission>, bool>& permission_answers() {
    return permission_answers_;
  }

  // The visited pages and the sites' zoom, shared by the browser windows; null when none are
  // kept.
  HistoryStore* history() { return history_.get(); }

  // The session's file downloads, newest first, as the browser windows are told of them.
  DownloadList& downloads() { return downloads_; }

  MessageBox& messages() { return services_.messages; }
  SettingsStore& store() { return services_.store; }
  const Folders& folders() const { return services_.folders; }
  Desktop& desktop() { return services_.desktop; }

 private:
  void CheckEnd();
  // Asks whether to open `offered` again, once `main` has shown its start-up page.
  void OfferLastSession(form1& main, std::vector<std::string> offered);
  void RestoreLastSession(const std::vector<std::string>& offered);
  // Shows kTooManyWindowsText from the main loop, once for the windows refused meanwhile; for
  // a page's pop-ups, once until a browser window closes.
  void TellTooManyWindows(bool page_asked);

  Services services_;
  std::unique_ptr<HistoryStore> history_;
  sigc::connection history_trouble_;  // the box about a damaged history, not shown yet
  sigc::connection refusal_pending_;  // the box about a refused window, not shown yet
  bool page_refusal_told_ = false;
  std::vector<std::shared_ptr<form1>> windows_;
  std::shared_ptr<frmSettings> settings_;
  std::shared_ptr<frmFavorites> favorites_;
  std::shared_ptr<frmhelp> help_;
  std::shared_ptr<frmDownloads> downloads_window_;
  std::map<std::pair<std::string, Permission>, bool> permission_answers_;
  DownloadList downloads_;
  sigc::signal<void()> ended_;
  bool ended_raised_ = false;
  int end_holds_ = 0;
  SessionKeeper session_;
  sigc::connection offer_shown_;    // the main window's start-up page shown: ask
  sigc::connection offer_anyway_;   // a start-up page that never comes: ask all the same
};

}  // namespace nimbrel
