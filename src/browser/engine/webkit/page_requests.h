// What a page asks of the browser beyond loading, on WebKit: to close its window or be left
// (page_requests.cpp), permissions (page_permissions.cpp), links the user opens in a new window
// (page_links.cpp), script dialogs (script_dialogs.cpp), and our own pages for a crashed page and
// an untrusted certificate (own_pages.cpp). Each reaches the window as a BrowserEngine
// notification; the window decides. Pop-ups are the engine's own "create" handler.
#pragma once

#include <gtkmm/entry.h>
#include <gtkmm/messagedialog.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/engine/browser_engine.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitScriptDialog WebKitScriptDialog;
typedef struct _WebKitPermissionRequest WebKitPermissionRequest;
typedef struct _GTlsCertificate GTlsCertificate;

namespace nimbrel {

// A page that shows more than this many script dialogs within kDialogWindow gets no more until
// its next navigation.
constexpr int kDialogsPerWindow = 5;
constexpr std::chrono::seconds kDialogWindow{10};

// Runs `step` from the main loop, unless the requests it belongs to (`alive`) have gone.
void Later(const std::weak_ptr<int>& alive, std::function<void()> step);
// "scheme://host:port" of an address, as a question to the user names a site.
std::string SiteOf(const char* address);

class PageRequests {
 public:
  // Connects to the view's signals.
  PageRequests(BrowserEngine& engine, WebKitWebView* view);
  ~PageRequests();
  PageRequests(const PageRequests&) = delete;
  PageRequests& operator=(const PageRequests&) = delete;

  // The engine navigates, stops, reloads, goes back or forward or closes by `step`. A script
  // dialog the page shows is answered Cancel first, and the page shows no more until its next
  // page. A page that goes on asking for dialogs then is stuck in its script (an alert loop) and
  // would not let `step` through: its web process is ended and `step` runs again.
  // A LeavePage question still open is answered No first; `leaves_page` (all but Stop): the
  // page's next check is answered Leave without asking, as the user has chosen to go.
  void Leave(std::function<void()> step, bool leaves_page = true);
  // BrowserEngine::TryClose.
  void TryClose();
  // Refresh while one of our pages stands for a page that could not be shown: loads its
  // address again. False when none is shown.
  bool ReloadFailedPage();
  // One of our pages stands for a page that could not be shown.
  bool OwnPageShown() const { return !failed_address_.empty(); }

 private:
  // The signal handlers of each job, and their connection.
  struct Core;
  struct Permissions;
  struct Links;
  struct ScriptDialogs;
  struct OwnPages;
  void ConnectPermissions();
  void ConnectLinks();
  void ConnectScriptDialogs();
  void ConnectOwnPages();

  void Connect(const char* signal, GCallback callback, bool after = false);
  // Shows one of our pages in place of `address`; `action` is what its button does.
  void ShowOwnPage(const std::string& html, const std::string& address, std::string status);
  std::string ActionAddress();
  void ShowCrashPage(const std::string& address, bool out_of_memory);
  void ShowCertificatePage(const std::string& address, GTlsCertificate* certificate,
                           unsigned errors);
  // The page's script dialog: shown beside the window, which stays usable.
  void ShowDialog(WebKitScriptDialog* dialog);
  // Answers the dialog now shown: OK (with the prompt's text) or Cancel.
  void AnswerDialog(bool ok);
  // The page asks for a permission, or before it is left: the window's question, answered from
  // its box later.
  void AskPermission(WebKitPermissionRequest* request, const std::string& site, Permission what);
  void AskToLeave(WebKitScriptDialog* dialog);
  // The page waits no more (it was left, its process ended): its open questions are answered
  // No, and the window takes them away.
  void WithdrawQuestions();
  // A new page: its allowances start again.
  void NewPage();
  // The button of one of our pages: accepts the certificate if it asked about one, then loads
  // the address again.
  void RunAction();

  BrowserEngine& engine_;
  WebKitWebView* view_;
  std::vector<unsigned long> handlers_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  std::deque<std::chrono::steady_clock::time_point> dialog_times_;
  bool dialogs_blocked_ = false;          // too many, or the user is leaving the page
  WebKitScriptDialog* dialog_ = nullptr;  // the one shown, referenced
  std::unique_ptr<Gtk::MessageDialog> dialog_window_;
  Gtk::Entry* prompt_entry_ = nullptr;
  bool closing_ = false;           // TryClose asked, the page has not answered
  std::function<void()> leaving_;  // the step that left a page that showed dialogs
  bool ending_ = false;            // its process's end is on its way
  bool quiet_end_ = false;         // its web process is ended by us: no crash page
  // The crash page is up and no other load has started since: if its own web process ends
  // too (memory, a system that cannot start one), it is not shown again, or it would loop.
  bool crash_shown_ = false;

  // One of our pages is shown in place of failed_address_; its button navigates to action_.
  std::string failed_address_;
  std::string action_;
  std::string own_status_;  // the status once our page has loaded
  bool own_page_loading_ = false;
  GTlsCertificate* certificate_ = nullptr;  // the one the certificate page asks about

  // The page's questions still open, held by the window.
  std::vector<std::weak_ptr<PageQuestion>> permissions_;
  std::weak_ptr<PageQuestion> leave_question_;
  // The user went on while the page asked before leaving: its next check is answered Leave.
  bool leave_without_asking_ = false;
};

}  // namespace nimbrel
