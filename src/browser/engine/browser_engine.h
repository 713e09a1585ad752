// The web engine as a browser window sees it: operations in, notifications out.
#pragma once

#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "browser/engine/download_news.h"

namespace nimbrel {

class BrowserEngine;

// Command ids and options of ExecWB.
constexpr std::int32_t OLECMDID_SAVEAS = 4;
constexpr std::int32_t OLECMDID_PRINT = 6;
constexpr std::int32_t OLECMDID_CUT = 11;
constexpr std::int32_t OLECMDID_COPY = 12;
constexpr std::int32_t OLECMDEXECOPT_PROMPTUSER = 1;
constexpr std::int32_t OLECMDEXECOPT_DONTPROMPTUSER = 2;

// What a page may ask the user's permission for.
enum class Permission {
  Notifications,
  Location,
  Camera,
  Microphone,
  CameraAndMicrophone,
  ScreenSharing,
  ClipboardRead,
  PointerLock,
  StorageAccess,
};
// What the page wants, as the question to the user puts it: "show notifications".
std::string PermissionText(Permission what);

// A question a page asks its window and waits for. It is answered once: by the window, with
// the user's answer (Answer), or by the engine when the page waits no more (Withdraw: the page
// was left, its process ended, or the user went on with something else); Withdrawn then tells
// the window to take its question away. Later answers do nothing, and a question nobody keeps
// is answered No.
class PageQuestion {
 public:
  explicit PageQuestion(std::function<void(bool yes)> answered);
  ~PageQuestion();
  PageQuestion(const PageQuestion&) = delete;
  PageQuestion& operator=(const PageQuestion&) = delete;

  void Answer(bool yes);
  // Answers No and raises Withdrawn. The caller holds the question while it runs.
  void Withdraw();
  bool Open() const { return answered_ != nullptr; }
  sigc::signal<void()> Withdrawn;

 private:
  std::function<void(bool)> answered_;
};

// What Object yields: the engine to hand to another engine that asked for a new window.
struct EngineObject {
  BrowserEngine* engine = nullptr;
};

class BrowserEngine {
 public:
  virtual ~BrowserEngine() = default;
  BrowserEngine(const BrowserEngine&) = delete;
  BrowserEngine& operator=(const BrowserEngine&) = delete;

  // The widget that shows the page; the window places it as its browser area.
  virtual Gtk::Widget& widget() = 0;

  virtual void Navigate(const std::string& url) = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Stop() = 0;
  virtual void Refresh() = 0;
  virtual void ExecWB(std::int32_t cmdID, std::int32_t cmdexecopt) = 0;
  virtual std::string LocationURL() const = 0;
  virtual std::string LocationName() const = 0;
  void SetRegisterAsBrowser(bool value) { register_as_browser_ = value; }
  bool RegisterAsBrowser() const { return register_as_browser_; }
  EngineObject Object() { return EngineObject{this}; }
  // Whether the engine's pages leave no trace: their website data lives in memory only, shared
  // with the other private engines of the session, and nothing records what they show.
  virtual bool Private() const { return false; }
  // The page's zoom, 1.0 for 100 %. It stays with the engine from page to page.
  virtual void SetZoom(double factor) { zoom_ = factor; }
  virtual double Zoom() const { return zoom_; }
  // The page shown is one of ours (a crashed page, an untrusted certificate) or an error page
  // in place of the address's own.
  virtual bool ShowsOwnPage() const { return false; }
  // Asks the page whether it may be closed (its "leave this page?" check); WindowClosing
  // follows when it may. Asked again before the page has answered, it closes at once, so a page
  // that hangs cannot keep its window open.
  // Navigate, GoBack, GoForward, Refresh, Stop and TryClose while the page's LeavePage question
  // is open withdraw it and go on: the page is left without asking again (Stop only stops),
  // or the window closes.
  virtual void TryClose() { WindowClosing(false); }
  // Asks a page shown alone on the whole screen to leave that; LeaveFullscreen follows.
  virtual void ExitFullscreen() {}

  // A prompt the engine shows inside the page (a site's password prompt), or null. While one is
  // up the page waits on it.
  virtual Gtk::Widget* Prompt() { return nullptr; }
  // Gives up the prompt shown inside the page as its Cancel button does; false when there is
  // none the engine can give up.
  virtual bool CancelPrompt() { return false; }

  // The browser area's size in twips. A negative size is refused with a Failure and the
  // area keeps its previous size.
  void SetWidth(int twips);
  void SetHeight(int twips);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Notifications, raised on the UI thread in the order the engine produces them.
  sigc::signal<void(const std::string& Text)> StatusTextChange;
  // The pointer moved onto a link (its address) or off it (empty). Shown as status text, but not
  // news to announce.
  sigc::signal<void(const std::string& Address)> PointerOverLink;
  sigc::signal<void(std::int32_t Progress, std::int32_t ProgressMax)> ProgressChange;
  sigc::signal<void()> DownloadBegin;
  sigc::signal<void()> NavigateComplete2;
  // The page's title (LocationName) changed after its navigation completed: set late, or by
  // the page's script.
  sigc::signal<void()> TitleChange;
  // ppDisp starts empty; a handler that allows the window sets Cancel false and puts the new
  // window's engine into ppDisp. Cancel starts false.
  sigc::signal<void(EngineObject& ppDisp, bool& Cancel)> NewWindow2;
  // The page of an engine handed over in NewWindow2 is ready to be shown: its window should
  // show now, not before. Other engines never raise it.
  sigc::signal<void()> ReadyToShow;
  // A file download started by this engine's page began receiving, moved on, or ended. The
  // news of a download whose window has gone is told to another engine of the session.
  sigc::signal<void(const DownloadNews& news)> FileDownload;

  // The file downloads still running that end with this engine's website data (the private
  // windows' downloads, or those of every other window), and cancelling them all, their partial
  // files removed.
  virtual int DownloadsRunning() const { return 0; }
  virtual void CancelDownloads() {}
  // The same for every download of the session, private or not: what quitting would end.
  virtual int SessionDownloadsRunning() const { return DownloadsRunning(); }
  virtual void CancelSessionDownloads() { CancelDownloads(); }
  // Cancels the download `id` of the session if it still runs: its partial file is removed and
  // its news ends Cancelled.
  virtual void CancelDownload(int id) { (void)id; }
  // What a page asks of its window beyond loading.
  // The window is to close: the page agreed after TryClose (ByScript false), or its script
  // called window.close() (ByScript true).
  sigc::signal<void(bool ByScript)> WindowClosing;
  // The page at Site ("http://127.0.0.1:8000") asks for What and waits: Question's answer,
  // now or later, Yes grants it. Leaving the page withdraws it (denied).
  sigc::signal<void(const std::string& Site, Permission What,
                    const std::shared_ptr<PageQuestion>& Question)>
      PermissionRequest;
  // The user asked to open Address in a new window (middle-click or Ctrl+click on a link, the
  // context menu): not the page, so no pop-up switch applies.
  sigc::signal<void(const std::string& Address)> NewWindowForLink;
  // The page asks before it is left (its beforeunload check) and waits: Question's answer, now
  // or later, Yes leaves it, No stays.
  sigc::signal<void(const std::shared_ptr<PageQuestion>& Question)> LeavePage;
  // The page shows one of its elements alone on the whole screen (a video's fullscreen button),
  // and later leaves that again, by itself or when asked (ExitFullscreen).
  sigc::signal<void()> EnterFullscreen;
  sigc::signal<void()> LeaveFullscreen;

 protected:
  BrowserEngine() = default;

 private:
  int width_ = 0;
  int height_ = 0;
  bool register_as_browser_ = false;
  double zoom_ = 1.0;
};

// Makes the engine of a new browser window. `related` is the engine that asked for the
// window (a page's pop-up), or null for a window the user opened. A related engine shares the
// website data of the one that asked, private or not.
using EngineFactory = std::function<std::unique_ptr<BrowserEngine>(BrowserEngine* related)>;

}  // namespace nimbrel
