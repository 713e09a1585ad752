// The real browser engine: a WebKitWebView behind the BrowserEngine interface.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/engine/browser_engine.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace nimbrel {

class FindPrompt;
class PageRequests;

struct WebKitEngineOptions {
  // Where cookies (SQLite), local storage and the like are kept. Empty: nothing is kept, the
  // engines run an ephemeral session.
  std::string data_folder;
  // Where the HTTP cache is kept.
  std::string cache_folder;
};

// Makes engines that share one web context (made on first use), so they share cookies, cache
// and processes.
EngineFactory MakeWebKitEngineFactory(WebKitEngineOptions options);

// Whether WebKit's web processes run inside the bubblewrap sandbox on this system.
bool SandboxAvailable();

class WebKitEngine final : public BrowserEngine {
 public:
  // `related` non-null: the view is made related to it (one page's pop-up of another, so
  // `window.opener` works), sharing its context and settings; otherwise on `context`.
  WebKitEngine(WebKitWebContext* context, WebKitEngine* related);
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
  void TryClose() override;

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
  // ProgressChange in percent, once per value.
  void RaiseProgress(double fraction);
  void SaveAs();
  void Print();

  WebKitWebView* view_ = nullptr;
  Gtk::Widget* widget_ = nullptr;  // gtkmm's wrapper, owned by the view
  std::vector<unsigned long> handlers_;
  std::unique_ptr<FindPrompt> find_prompt_;
  std::unique_ptr<PageRequests> page_requests_;  // what the page asks beyond loading
  // Handlers may destroy this engine while it raises a notification; callbacks hold a
  // weak_ptr to this token and stop touching the engine once it has expired.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  bool in_load_ = false;        // between WebKit's start and finish of a load
  bool load_failed_ = false;    // the last load failed; its finish is not "Done"
  std::string failed_uri_;      // the address that failed
  bool title_awaited_ = false;  // the last load finished with no title yet
  int last_progress_ = -1;      // the last ProgressChange, in percent
  // Made for a pop-up that is still being answered: Navigate waits (see Callbacks::Birth).
  bool hold_navigation_ = false;
  std::optional<std::string> held_navigation_;
  std::string link_;  // the link under the mouse, "" for none
};

}  // namespace nimbrel
