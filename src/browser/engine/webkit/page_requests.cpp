// The page's requests as a whole: its connections, a new page, leaving and closing, and the
// leave-page check.
#include "browser/engine/webkit/page_requests.h"

#include <glibmm/main.h>
#include <webkit2/webkit2.h>

#include <utility>

#include "platform/failure.h"

namespace nimbrel {

void Later(const std::weak_ptr<int>& alive, std::function<void()> step) {
  Glib::signal_idle().connect_once([alive, step = std::move(step)] {
    if (!alive.expired()) Guarded(step);
  });
}

// "scheme://host:port" of an address, as a question to the user names a site.
std::string SiteOf(const char* address) {
  GUri* uri = address != nullptr ? g_uri_parse(address, G_URI_FLAGS_NONE, nullptr) : nullptr;
  if (uri == nullptr) return address != nullptr ? address : "";
  std::string site = g_uri_get_scheme(uri);
  site += "://";
  if (const char* host = g_uri_get_host(uri)) site += host;
  if (g_uri_get_port(uri) > 0) site += ":" + std::to_string(g_uri_get_port(uri));
  g_uri_unref(uri);
  return site;
}

struct PageRequests::Core {
  static PageRequests& Of(gpointer self) { return *static_cast<PageRequests*>(self); }

  static void Close(WebKitWebView*, gpointer self) {
    Guarded([&] {
      PageRequests& requests = Of(self);
      const bool asked = std::exchange(requests.closing_, false);
      requests.engine_.WindowClosing(!asked);  // may destroy the engine and these requests
    });
  }

  static void LoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    Guarded([&] {
      PageRequests& requests = Of(self);
      if (event == WEBKIT_LOAD_STARTED && !requests.own_page_loading_) {
        requests.crash_shown_ = false;
      } else if (event == WEBKIT_LOAD_COMMITTED) {
        requests.WithdrawQuestions();  // the page that asked is gone
        if (std::exchange(requests.own_page_loading_, false)) return;
        requests.NewPage();
      } else if (event == WEBKIT_LOAD_FINISHED && !requests.own_status_.empty()) {
        // After the engine's own "Done".
        requests.engine_.StatusTextChange(std::exchange(requests.own_status_, ""));
      }
    });
  }
};

PageRequests::PageRequests(BrowserEngine& engine, WebKitWebView* view)
    : engine_(engine), view_(view) {
  Connect("close", G_CALLBACK(Core::Close));
  ConnectPermissions();
  ConnectLinks();
  ConnectScriptDialogs();
  ConnectOwnPages();
  Connect("load-changed", G_CALLBACK(Core::LoadChanged), true);
}

PageRequests::~PageRequests() {
  alive_.reset();
  AnswerDialog(false);
  WithdrawQuestions();
  for (const auto id : handlers_)
    if (g_signal_handler_is_connected(view_, id)) g_signal_handler_disconnect(view_, id);
  if (certificate_ != nullptr) g_object_unref(certificate_);
}

void PageRequests::Connect(const char* signal, GCallback callback, bool after) {
  handlers_.push_back(g_signal_connect_data(view_, signal, callback, this, nullptr,
                                            after ? G_CONNECT_AFTER : GConnectFlags{}));
}

void PageRequests::NewPage() {
  leaving_ = nullptr;
  dialog_times_.clear();
  dialogs_blocked_ = false;
  AnswerDialog(false);
  failed_address_.clear();
  crash_shown_ = false;
  action_.clear();
  own_status_.clear();
  if (certificate_ != nullptr) g_clear_object(&certificate_);
}

void PageRequests::Leave(std::function<void()> step, bool leaves_page) {
  if (const auto asking = leave_question_.lock(); asking && asking->Open()) {
    // The user went on without answering: the page stays for now, and the step leaves it
    // without asking again.
    leave_without_asking_ = leaves_page;
    asking->Withdraw();
  }
  if (dialog_ != nullptr || !dialog_times_.empty()) {
    dialogs_blocked_ = true;
    leaving_ = step;
    AnswerDialog(false);
  }
  step();
}

void PageRequests::TryClose() {
  if (closing_) {
    // Asked twice and the page has not answered: it hangs, takes too long, or the user does not
    // wait for its question.
    if (const auto asking = leave_question_.lock()) asking->Withdraw();
    closing_ = false;
    engine_.WindowClosing(false);
    return;
  }
  // Marked in the step: a question still open from another navigation is answered first, and
  // its No would unmark it.
  Leave([this] {
    closing_ = true;
    webkit_web_view_try_close(view_);
  });
}

void PageRequests::AskToLeave(WebKitScriptDialog* dialog) {
  if (std::exchange(leave_without_asking_, false)) {
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return;
  }
  webkit_script_dialog_ref(dialog);
  auto question = std::make_shared<PageQuestion>(
      [this, alive = std::weak_ptr<int>(alive_), dialog](bool leave) {
        webkit_script_dialog_confirm_set_confirmed(dialog, leave);
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
        if (!leave && !alive.expired()) closing_ = false;
      });
  leave_question_ = question;
  engine_.LeavePage(question);
}

void PageRequests::WithdrawQuestions() {
  leave_without_asking_ = false;
  auto asked = std::exchange(permissions_, {});
  asked.push_back(std::exchange(leave_question_, {}));
  for (const auto& weak : asked)
    if (const auto question = weak.lock()) question->Withdraw();
}

}  // namespace nimbrel
