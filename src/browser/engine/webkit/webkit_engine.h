// The real browser engine: a WebKitWebView behind the BrowserEngine interface.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser/engine/browser_engine.h"
#include "browser/engine/rules/popup_allowance.h"
#include "browser/engine/webkit/web_context.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitAuthenticationRequest WebKitAuthenticationRequest;

namespace nimbrel {

class FindPrompt;
class MessageBox;
class PageRequests;

// Makes engines that share one web context (made on first use), so they share cookies, cache
// and processes. Their dialogs tell failures through `messages`, which outlives the engines.
EngineFactory MakeWebKitEngineFactory(WebKitEngineOptions options, MessageBox& messages);
// Makes the engines of private windows: they share one ephemeral web context while any of them
// lives (only `options.download_folder` applies), and the next one after the last has gone
// starts with no website data at all.
EngineFactory MakePrivateWebKitEngineFactory(WebKitEngineOptions options, MessageBox& messages);

class WebKitEngine final : public BrowserEngine {
 public:
  // `related` non-null: the view is made related to it (one page's pop-up of another, so
  // `window.opener` works), sharing its context and settings; otherwise on `context`.
  // `private_context` non-null: the engine is private, `context` is that one, and the engine
  // holds it while it lives.
  WebKitEngine(WebKitWebContext* context, WebKitEngine* related, MessageBox& messages,
               std::shared_ptr<WebKitWebContext> private_context = nullptr);
  ~WebKitEngine() override;

  Gtk::Widget& widget() override { return *widget_; }
  void Navigate(const std::string& url) override;
  void GoBack() override;
  void GoForward() override;
  void Stop() override;
  void Refresh() override;
  void ExecWB(std::int32_t cmdID, std::int32_t cmdexecopt) override;
  std::string LocationURL() const override;
  std::string LocationName() const override;
  int DownloadsRunning() const override;
  void CancelDownloads() override;
  int SessionDownloadsRunning() const override;
  void CancelSessionDownloads() override;
  void CancelDownload(int id) override;
  void SetZoom(double factor) override;
  double Zoom() const override;
  bool ShowsOwnPage() const override;
  void TryClose() override;
  bool Private() const override { return private_context_ != nullptr; }
  Gtk::Widget* Prompt() override;
  bool CancelPrompt() override;
  void ExitFullscreen() override;

  // Saves the page as MHTML to `path`, then calls `done` with "" or the reason it failed.
  // `done` may run after this engine is gone.
  void SavePage(const std::string& path, std::function<void(const std::string& error)> done);
  // Shows the find prompt over the page.
  void OpenFindPrompt();

  WebKitWebView* view() const { return view_; }
  // The find prompt, made on first use; null before.
  FindPrompt* find_prompt() const { return find_prompt_.get(); }

 private:
  struct Callbacks;  // WebKit's signals, as C callbacks with the engine as user data
  friend struct Callbacks;

  void Connect(const char* signal, GCallback callback);
  // Runs `step`, which may let handlers run (a notification, a modal dialog) and one of them
  // may destroy this engine. Returns whether the engine still lives; after false nothing of it
  // may be touched.
  template <class Step>
  bool Survives(Step&& step) {
    const std::weak_ptr<int> alive = alive_;
    step();
    return !alive.expired();
  }
  // Raises a notification; false when one of its handlers destroyed this engine.
  template <class Signal, class... Args>
  bool Raise(Signal& notification, Args&&... args) {
    return Survives([&] { notification.emit(std::forward<Args>(args)...); });
  }
  // ProgressChange in percent, once per value; false as Raise.
  bool RaiseProgress(double fraction);
  void SaveAs();
  void Print();

  MessageBox& messages_;
  std::shared_ptr<WebKitWebContext> private_context_;  // kept alive by its private engines
  WebKitWebView* view_ = nullptr;
  Gtk::Widget* widget_ = nullptr;  // gtkmm's wrapper, owned by the view
  std::vector<unsigned long> handlers_;
  std::unique_ptr<FindPrompt> find_prompt_;
  std::unique_ptr<PageRequests> page_requests_;  // what the page asks beyond loading
  // The windows this page and its opener chain may still open: shared with the engines made
  // for its pop-ups, kept across the page's reloads and navigations.
  std::shared_ptr<PopupAllowance> popups_;
  // Expires with the engine: see Survives.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  bool in_load_ = false;      // between WebKit's start and finish of a load
  bool load_failed_ = false;  // the last load failed; its finish is not "Done"
  std::string failed_uri_;    // the address that failed
  int last_progress_ = -1;    // the last ProgressChange, in percent
  // Made for a pop-up that is still being answered: Navigate waits (see Callbacks::Birth).
  bool hold_navigation_ = false;
  std::optional<std::string> held_navigation_;
  std::string link_;  // the link under the mouse, "" for none
  // A site's password question while WebKit's prompt for it is up; referenced.
  WebKitAuthenticationRequest* authentication_ = nullptr;
};

}  // namespace nimbrel
