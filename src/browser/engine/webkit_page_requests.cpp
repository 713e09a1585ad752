/*
 * Handles what a WebKitWebView's page asks for beyond loading: closing its window, permissions,
 * links meant for a new window, context menu items, script dialogs, a crashed web process and
 * untrusted certificates. PageRequests connects the static functions of Callbacks to the view's
 * signals with itself as user data, and each one runs its work inside Guarded. The answers go to
 * the BrowserEngine through its notifications, and questions for the user are PageQuestion objects
 * that are held weakly and withdrawn when another page commits or the process ends. The crash and
 * certificate pages are loaded as alternate HTML whose button leads to a random about: address;
 * DecidePolicy catches that address and runs RunAction. Deferred steps go through Later, which
 * checks the alive_ token so nothing runs once the requests are destroyed.
 */
#include "browser/engine/webkit_page_requests.h"

#include <gio/gio.h>
#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <utility>

#include "platform/failure.h"

namespace nimbrel {
namespace {

// Markup-escapes text for our HTML pages, so "a<b" becomes "a&lt;b"; GLib allocates the result,
// and it is copied and freed here.
std::string Escaped(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string result = escaped;
  g_free(escaped);
  return result;
}

// Reads a named part from the resource bundle under /org/nimbrel/pages/ and throws Failure if it
// is not there; the bytes are copied out before the GBytes reference is dropped.
std::string PageResource(const std::string& name) {
  GBytes* bytes = g_resources_lookup_data(("/org/nimbrel/pages/" + name).c_str(),
                                          G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes == nullptr) throw Failure("the page part " + name + " is missing");
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data, size);
  g_bytes_unref(bytes);
  return text;
}

// One of our pages from the resource bundle with the pages' style, each @NAME@ replaced by its
// (already safe) value.
std::string FilledPage(const char* name, std::vector<std::pair<std::string, std::string>> values) {
  std::string page = PageResource(name);
  values.emplace_back("STYLE", PageResource("style.css"));
  // Keys are replaced in the order given, with STYLE last. Each search resumes after the value
  // just inserted, so a value is never scanned again for its own mark: "@A@-@A@" with A="x"
  // becomes "x-@A@" at 0, then the search from 1 finds the mark at 2, giving "x-x".
  for (const auto& [key, value] : values) {
    const std::string mark = "@" + key + "@";
    for (auto at = page.find(mark); at != std::string::npos;
         at = page.find(mark, at + value.size()))
      page.replace(at, mark.size(), value);
  }
  return page;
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

// Gives "" when the address cannot be parsed or has no host; RunAction and the certificate page
// use this value.
std::string HostOf(const std::string& address) {
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return "";
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  return host;
}

// A null date, or a failed format, gives "unknown".
std::string DateText(GDateTime* date) {
  if (date == nullptr) return "unknown";
  gchar* text = g_date_time_format(date, "%Y-%m-%d %H:%M UTC");
  std::string result = text ? text : "unknown";
  g_free(text);
  return result;
}

// Makes one <li> for each listed flag set in `errors`, in the table's order, so UNKNOWN_CA|EXPIRED
// lists the authority item before the expiry item. The host appears inside the bad-identity
// sentence and is escaped with it. When no listed flag is set, for example when errors is 0, the
// generic item stands in so the list is never empty.
std::string ProblemsText(unsigned errors, const std::string& host) {
  const struct {
    GTlsCertificateFlags flag;
    std::string words;
  } problems[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA,
       "It was issued by an authority this computer does not know (it may have signed itself)."},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, "It belongs to another site, not to " + host + "."},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "It is not valid yet."},
      {G_TLS_CERTIFICATE_EXPIRED, "It has expired."},
      {G_TLS_CERTIFICATE_REVOKED, "It has been revoked by its issuer."},
      {G_TLS_CERTIFICATE_INSECURE, "It uses an insecure algorithm."},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, "It could not be checked."},
  };
  std::string items;
  for (const auto& problem : problems)
    if ((errors & problem.flag) != 0) items += "<li>" + Escaped(problem.words) + "</li>";
  return items.empty() ? "<li>It could not be checked.</li>" : items;
}

// `get` returns a newly allocated string such as the subject or issuer name. It is freed here, and
// null gives "unknown".
std::string CertificateField(GTlsCertificate* certificate, gchar* (*get)(GTlsCertificate*)) {
  gchar* value = get(certificate);
  std::string result = value != nullptr ? value : "unknown";
  g_free(value);
  return result;
}

// Runs `step` from the main loop, unless the requests it belongs to have gone.
void Later(const std::weak_ptr<int>& alive, std::function<void()> step) {
  // A one-shot idle callback, so the step runs after the current signal emission has returned. The
  // lambda holds only the weak token, and it checks that token when it runs rather than when it is
  // scheduled.
  Glib::signal_idle().connect_once([alive, step = std::move(step)] {
    if (!alive.expired()) Guarded(step);
  });
}

}  // namespace

// The functions WebKit calls for the view's signals; `self` is the PageRequests that Connect
// passed as user data.
struct PageRequests::Callbacks {
  static PageRequests& Of(gpointer self) { return *static_cast<PageRequests*>(self); }

  static void Close(WebKitWebView*, gpointer self) {
    Guarded([&] {
      PageRequests& requests = Of(self);
      // closing_ is true only if TryClose asked the view to close. It is cleared before
      // WindowClosing runs because that call may destroy these requests. The engine learns whether
      // the close came without that request.
      const bool asked = std::exchange(requests.closing_, false);
      requests.engine_.WindowClosing(!asked);  // may destroy the engine and these requests
    });
  }

  // Maps the request's type to a Permission. A media request that is for no display, audio or
  // video device leaves `what` empty, as do unlisted request types. Returning TRUE keeps the
  // request, which AskPermission references until it is answered.
  static gboolean Permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self) {
    std::optional<nimbrel::Permission> what;
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
      what = Permission::Notifications;
    } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
      what = Permission::Location;
    } else if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
      auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
      const bool audio = webkit_user_media_permission_is_for_audio_device(media);
      const bool video = webkit_user_media_permission_is_for_video_device(media);
      if (webkit_user_media_permission_is_for_display_device(media))
        what = Permission::ScreenSharing;
      else if (audio && video)
        what = Permission::CameraAndMicrophone;
      else if (video)
        what = Permission::Camera;
      else if (audio)
        what = Permission::Microphone;
    } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
      what = Permission::ClipboardRead;
    } else if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
      what = Permission::PointerLock;
    } else if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
      what = Permission::StorageAccess;
    }
    if (!what) return FALSE;  // WebKit denies what we do not ask about
    // Answered later, from the window's question; a question nobody keeps denies it.
    Guarded([&] { Of(self).AskPermission(request, SiteOf(webkit_web_view_get_uri(view)), *what); });
    return TRUE;
  }

  // Only navigation and new-window decisions are looked at. Returning FALSE leaves the decision to
  // WebKit's default handling, while ignoring the decision and returning TRUE stops the load.
  static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, gpointer self) {
    gboolean handled = FALSE;
    Guarded([&] {
      if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
          type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return;
      PageRequests& requests = Of(self);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const std::string address = uri != nullptr ? uri : "";
      // action_ is the random address of the button on our crash or certificate page, and it is
      // empty when no such page is shown. RunAction is deferred so that it reloads after this
      // decision is over.
      if (!requests.action_.empty() && address == requests.action_) {
        // The button of one of our pages.
        webkit_policy_decision_ignore(decision);
        handled = TRUE;
        Later(requests.alive_, [&requests] { requests.RunAction(); });
        return;
      }
      // A link clicked with the middle button (2), or with Ctrl held, goes to a new window. A
      // plain left click falls through to WebKit's own navigation.
      const bool for_new_window =
          webkit_navigation_action_get_navigation_type(action) ==
              WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
          (webkit_navigation_action_get_mouse_button(action) == 2 ||
           (webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK) != 0);
      if (!for_new_window || address.empty()) return;
      webkit_policy_decision_ignore(decision);
      handled = TRUE;
      Later(requests.alive_, [&requests, address] { requests.engine_.NewWindowForLink(address); });
    });
    return handled;
  }

  // The address a context menu item opens in a new window.
  struct MenuLink {
    // Checked by Later before `requests` is used, because the menu action can outlive the
    // requests.
    std::weak_ptr<int> alive;
    PageRequests* requests;
    std::string address;
  };

  // Runs when the user activates one of our menu items. The window is opened later, and only if
  // the requests still exist.
  static void OpenInNewWindow(GSimpleAction*, GVariant*, gpointer data) {
    const auto& link = *static_cast<MenuLink*>(data);
    Later(link.alive, [requests = link.requests, address = link.address] {
      requests->engine_.NewWindowForLink(address);
    });
  }

  // The menu's own items that open something in a new window would be the page's requests,
  // refused while pop-ups are blocked; ours are the user's.
  static gboolean ContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                              WebKitHitTestResult* hit, gpointer self) {
    // Returning FALSE lets WebKit show the menu with our items in place of its stock ones.
    Guarded([&] {
      const struct {
        WebKitContextMenuAction stock;
        const gchar* (*address)(WebKitHitTestResult*);
        const char* name;
        const char* label;
      } ours[] = {
          {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, webkit_hit_test_result_get_link_uri,
           "open-link-in-new-window", "Open Link in New _Window"},
          {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
           webkit_hit_test_result_get_image_uri, "open-image-in-new-window",
           "Open _Image in New Window"},
          {WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
           webkit_hit_test_result_get_media_uri, "open-video-in-new-window",
           "Open _Video in New Window"},
          {WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
           webkit_hit_test_result_get_media_uri, "open-audio-in-new-window",
           "Open _Audio in New Window"},
      };
      // Found first, replaced after: the menu's list changes as items go in and out.
      std::vector<std::pair<WebKitContextMenuItem*, WebKitContextMenuItem*>> replaced;
      for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
        for (const auto& kind : ours) {
          if (webkit_context_menu_item_get_stock_action(item) != kind.stock) continue;
          const gchar* address = kind.address(hit);
          // When the hit test has no address of this kind, the stock item is left as it is.
          if (address == nullptr) break;
          GSimpleAction* action = g_simple_action_new(kind.name, nullptr);
          // Each activate handler owns a heap MenuLink, and its destroy notify deletes it when the
          // handler goes away with the action.
          g_signal_connect_data(
              action, "activate", G_CALLBACK(OpenInNewWindow),
              new MenuLink{Of(self).alive_, &Of(self), address},
              [](gpointer data, GClosure*) { delete static_cast<MenuLink*>(data); },
              GConnectFlags{});
          replaced.emplace_back(item, webkit_context_menu_item_new_from_gaction(
                                          G_ACTION(action), kind.label, nullptr));
          // Drops the reference that g_simple_action_new gave this function.
          g_object_unref(action);
          break;
        }
      }
      for (const auto& [old_item, new_item] : replaced) {
        // The position is looked up again for each pair because earlier inserts and removes shift
        // it. Inserting before removing puts the new item where the old one was: with the old item
        // at 2, the insert moves it to 3 and the remove leaves the new item at 2.
        const int position = g_list_index(webkit_context_menu_get_items(menu), old_item);
        webkit_context_menu_insert(menu, new_item, position);
        webkit_context_menu_remove(menu, old_item);
      }
    });
    return FALSE;
  }

  // Returning TRUE tells WebKit the dialog is handled here. Only ShowDialog keeps a reference, so
  // any other dialog ends with the answer set before this returns.
  static gboolean ScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
    Guarded([&] {
      PageRequests& requests = Of(self);
      const auto type = webkit_script_dialog_get_dialog_type(dialog);
      if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        requests.AskToLeave(dialog);
        return;
      }
      if (requests.leaving_) {
        // The user left the page while its script kept asking: it will not stop by itself.
        // Its process is ended once, and only while the page is still the one being left: a
        // loop raises many dialogs before the end comes, and a late end would take the next
        // page's process with it.
        if (std::exchange(requests.ending_, true)) return;
        Later(requests.alive_, [&requests] {
          requests.ending_ = false;
          // When a new page has committed in the meantime, NewPage has already cleared leaving_,
          // so no process is ended. quiet_end_ keeps ProcessTerminated from showing a crash page
          // for this deliberate end.
          auto step = std::exchange(requests.leaving_, nullptr);
          if (!step) return;
          requests.quiet_end_ = true;
          webkit_web_view_terminate_web_process(requests.view_);
          step();
        });
        return;
      }
      const auto now = std::chrono::steady_clock::now();
      auto& times = requests.dialog_times_;
      while (!times.empty() && now - times.front() > kDialogWindow) times.pop_front();
      times.push_back(now);
      if (!requests.dialogs_blocked_ && static_cast<int>(times.size()) > kDialogsPerWindow) {
        requests.dialogs_blocked_ = true;
        requests.engine_.StatusTextChange("Dialogs from this page blocked");
      }
      // Only one dialog is shown at a time, and a dialog arriving while one is open is refused
      // like a blocked one.
      if (requests.dialogs_blocked_ || requests.dialog_ != nullptr) {
        // Answered Cancel at once.
        if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM)
          webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
        return;
      }
      requests.ShowDialog(dialog);
    });
    return TRUE;
  }

  // An open dialog is answered Cancel and pending questions are withdrawn. No crash page follows
  // after a deliberate end, or when one is already shown for this load. failed_address_ is
  // preferred over the view's URI because it is the address that our own page stands for.
  static void ProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                gpointer self) {
    Guarded([&] {
      PageRequests& requests = Of(self);
      requests.AnswerDialog(false);
      requests.WithdrawQuestions();
      // A page of ours that was loading is gone with the process.
      requests.own_page_loading_ = false;
      if (std::exchange(requests.quiet_end_, false) || requests.crash_shown_) return;
      const gchar* uri = webkit_web_view_get_uri(view);
      std::string address = !requests.failed_address_.empty() ? requests.failed_address_
                            : uri != nullptr                  ? uri
                                                              : "";
      if (address.empty()) return;
      const bool memory = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT;
      Later(requests.alive_,
            [&requests, address, memory] { requests.ShowCrashPage(address, memory); });
    });
  }

  // Returning TRUE stops WebKit's own error handling; our certificate page is shown instead.
  static gboolean TlsFailed(WebKitWebView*, gchar* uri, GTlsCertificate* certificate,
                            GTlsCertificateFlags errors, gpointer self) {
    Guarded([&] { Of(self).ShowCertificatePage(uri ? uri : "", certificate, errors); });
    return TRUE;
  }

  // Connected with G_CONNECT_AFTER, so it runs after the engine's own handlers for the same event.
  static void LoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    Guarded([&] {
      PageRequests& requests = Of(self);
      // A load that is not one of our pages may crash again and show a crash page again.
      if (event == WEBKIT_LOAD_STARTED && !requests.own_page_loading_) {
        requests.crash_shown_ = false;
      } else if (event == WEBKIT_LOAD_COMMITTED) {
        requests.WithdrawQuestions();  // the page that asked is gone
        // When our own page commits, NewPage is skipped so that action_, failed_address_ and the
        // certificate stay for its button.
        if (std::exchange(requests.own_page_loading_, false)) return;
        requests.NewPage();
      } else if (event == WEBKIT_LOAD_FINISHED && !requests.own_status_.empty()) {
        // After the engine's own "Done".
        requests.engine_.StatusTextChange(std::exchange(requests.own_status_, ""));
      }
    });
  }
};

// Callbacks is connected to the view's signals; load-changed is connected last and runs after the
// other handlers.
PageRequests::PageRequests(BrowserEngine& engine, WebKitWebView* view)
    : engine_(engine), view_(view) {
  Connect("close", G_CALLBACK(Callbacks::Close));
  // A page allowed to notify is shown by WebKit's own "show-notification" handler, left
  // connected: it hands the notification to the desktop's notification service and tells the
  // page it was shown. Without such a service it is dropped quietly.
  Connect("permission-request", G_CALLBACK(Callbacks::Permission));
  Connect("decide-policy", G_CALLBACK(Callbacks::DecidePolicy));
  Connect("context-menu", G_CALLBACK(Callbacks::ContextMenu));
  Connect("script-dialog", G_CALLBACK(Callbacks::ScriptDialog));
  Connect("web-process-terminated", G_CALLBACK(Callbacks::ProcessTerminated));
  Connect("load-failed-with-tls-errors", G_CALLBACK(Callbacks::TlsFailed));
  Connect("load-changed", G_CALLBACK(Callbacks::LoadChanged), true);
}

PageRequests::~PageRequests() {
  // The token is reset first, so steps left with Later and the answer callbacks of questions find
  // it expired. Each handler is then checked before it is disconnected.
  alive_.reset();
  AnswerDialog(false);
  WithdrawQuestions();
  for (const auto id : handlers_)
    if (g_signal_handler_is_connected(view_, id)) g_signal_handler_disconnect(view_, id);
  if (certificate_ != nullptr) g_object_unref(certificate_);
}

// The handler ids are kept for the destructor; `this` is passed as user data with no destroy
// notify.
void PageRequests::Connect(const char* signal, GCallback callback, bool after) {
  handlers_.push_back(g_signal_connect_data(view_, signal, callback, this, nullptr,
                                            after ? G_CONNECT_AFTER : GConnectFlags{}));
}

// Resets all per-page state. An open dialog is answered Cancel, and the certificate is dropped so
// that RunAction cannot allow it for another page.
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

// `step` navigates or closes, and it always runs at once. A leave question still open is
// withdrawn, and `leaves_page` decides whether the next beforeunload is confirmed without asking.
// When a dialog is open or one came recently, further dialogs are blocked and `step` is
// remembered, so a script that keeps raising dialogs has its process ended (see ScriptDialog).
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

// A second call while the first is still unanswered closes the window without waiting for the
// page.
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
    // Runs the page's beforeunload, which may come back through AskToLeave; the close signal then
    // reaches Close, which reads closing_.
    webkit_web_view_try_close(view_);
  });
}

void PageRequests::AskPermission(WebKitPermissionRequest* request, const std::string& site,
                                 Permission what) {
  // The request is kept alive past the signal. The question's callback answers it and drops that
  // reference.
  g_object_ref(request);
  auto question = std::make_shared<PageQuestion>([request](bool allow) {
    if (allow)
      webkit_permission_request_allow(request);
    else
      webkit_permission_request_deny(request);
    g_object_unref(request);
  });
  // Expired entries are pruned before the new one is added. The engine receives the only strong
  // pointer, and this list keeps weak ones for WithdrawQuestions.
  std::erase_if(permissions_, [](const auto& asked) { return asked.expired(); });
  permissions_.push_back(question);
  engine_.PermissionRequest(site, what, question);
}

void PageRequests::AskToLeave(WebKitScriptDialog* dialog) {
  // Set by Leave when the user went on past an open leave question: the page is confirmed as left
  // at once, without asking again.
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
        // A "stay" answer clears closing_, so a later TryClose starts over rather than forcing the
        // close. The check is needed because these requests may be gone by then.
        if (!leave && !alive.expired()) closing_ = false;
      });
  leave_question_ = question;
  engine_.LeavePage(question);
}

void PageRequests::WithdrawQuestions() {
  leave_without_asking_ = false;
  // Both lists are emptied before any Withdraw runs, so whatever a Withdraw triggers finds nothing
  // left to withdraw.
  auto asked = std::exchange(permissions_, {});
  asked.push_back(std::exchange(leave_question_, {}));
  for (const auto& weak : asked)
    if (const auto question = weak.lock()) question->Withdraw();
}

bool PageRequests::ReloadFailedPage() {
  if (failed_address_.empty()) return false;
  // The address is copied first, so the argument stays intact if failed_address_ is cleared while
  // the load runs.
  const std::string address = failed_address_;
  webkit_web_view_load_uri(view_, address.c_str());
  return true;
}

void PageRequests::RunAction() {
  if (failed_address_.empty()) return;
  if (certificate_ != nullptr) {
    const std::string host = HostOf(failed_address_);
    webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view_),
                                                      certificate_, host.c_str());
  }
  ReloadFailedPage();
}

std::string PageRequests::ActionAddress() {
  char token[33];
  // Four calls each write 8 hex digits and a NUL at offsets 0, 8, 16 and 24. Each NUL is
  // overwritten by the next call, leaving 32 digits and a final NUL in the 33 bytes.
  for (int i = 0; i < 4; ++i) g_snprintf(token + 8 * i, 9, "%08x", g_random_int());
  return std::string("about:nimbrel-") + token;
}

void PageRequests::ShowOwnPage(const std::string& html, const std::string& address,
                               std::string status) {
  failed_address_ = address;
  own_status_ = std::move(status);
  own_page_loading_ = true;
  // The failed address is used as the base URI of the HTML. own_page_loading_ makes the coming
  // commit skip NewPage, and own_status_ is raised once the load finishes.
  webkit_web_view_load_alternate_html(view_, html.c_str(), address.c_str(), nullptr);
}

void PageRequests::ShowCrashPage(const std::string& address, bool out_of_memory) {
  // NewPage runs before action_ is set, since NewPage would clear it. crash_shown_ is set after
  // ShowOwnPage, so no second crash page appears until a new load starts.
  NewPage();
  action_ = ActionAddress();
  const std::string what =
      out_of_memory ? "This page used too much memory." : "This page stopped working.";
  ShowOwnPage(FilledPage("crashed.html",
                         {{"ADDRESS", Escaped(address)}, {"WHAT", what}, {"RELOAD", action_}}),
              address, what);
  crash_shown_ = true;
}

void PageRequests::ShowCertificatePage(const std::string& address, GTlsCertificate* certificate,
                                       unsigned errors) {
  NewPage();
  action_ = ActionAddress();
  // A reference is held for RunAction; NewPage or the destructor releases it.
  certificate_ = G_TLS_CERTIFICATE(g_object_ref(certificate));
  // The validity getters give references owned here, which are released after the page is filled.
  GDateTime* from = g_tls_certificate_get_not_valid_before(certificate);
  GDateTime* until = g_tls_certificate_get_not_valid_after(certificate);
  const std::string page = FilledPage(
      "certificate.html",
      {{"ADDRESS", Escaped(address)},
       {"PROBLEMS", ProblemsText(errors, HostOf(address))},
       {"SUBJECT", Escaped(CertificateField(certificate, g_tls_certificate_get_subject_name))},
       {"ISSUER", Escaped(CertificateField(certificate, g_tls_certificate_get_issuer_name))},
       {"FROM", Escaped(DateText(from))},
       {"UNTIL", Escaped(DateText(until))},
       {"CONTINUE", action_}});
  if (from != nullptr) g_date_time_unref(from);
  if (until != nullptr) g_date_time_unref(until);
  ShowOwnPage(page, address, "The certificate of " + address + " is not trusted");
}

// Keeps the dialog referenced in dialog_ until AnswerDialog. A prompt gets an entry in the message
// area, and the window's response answers through AnswerDialog.
void PageRequests::ShowDialog(WebKitScriptDialog* dialog) {
  dialog_ = webkit_script_dialog_ref(dialog);
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  const bool question = type != WEBKIT_SCRIPT_DIALOG_ALERT;
  dialog_window_ = std::make_unique<Gtk::MessageDialog>(
      webkit_script_dialog_get_message(dialog), false,
      question ? Gtk::MESSAGE_QUESTION : Gtk::MESSAGE_INFO,
      question ? Gtk::BUTTONS_OK_CANCEL : Gtk::BUTTONS_OK, false);
  // Not modal: the window stays usable, and leaving the page answers the dialog.
  dialog_window_->set_modal(false);
  dialog_window_->set_title(SiteOf(webkit_web_view_get_uri(view_)));
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  if (top != nullptr && GTK_IS_WINDOW(top))
    dialog_window_->set_transient_for(*Glib::wrap(GTK_WINDOW(top)));
  prompt_entry_ = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    prompt_entry_ = Gtk::make_managed<Gtk::Entry>();
    prompt_entry_->set_text(webkit_script_dialog_prompt_get_default_text(dialog));
    prompt_entry_->set_activates_default(true);
    dialog_window_->get_message_area()->pack_start(*prompt_entry_);
    prompt_entry_->show();
  }
  dialog_window_->set_default_response(Gtk::RESPONSE_OK);
  dialog_window_->signal_response().connect(
      [this](int response) { AnswerDialog(response == Gtk::RESPONSE_OK); });
  dialog_window_->show();
}

void PageRequests::AnswerDialog(bool ok) {
  // Taking dialog_ out first makes a second call a no-op. A confirm is set to `ok`, and a prompt
  // gets the entry's text only when it is answered OK.
  WebKitScriptDialog* dialog = std::exchange(dialog_, nullptr);
  if (dialog == nullptr) return;
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, ok);
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT && ok && prompt_entry_ != nullptr)
    webkit_script_dialog_prompt_set_text(dialog, prompt_entry_->get_text().c_str());
  prompt_entry_ = nullptr;
  // The dialog may be answering from its own response signal: it goes once that is over.
  if (auto window = std::shared_ptr<Gtk::MessageDialog>(std::move(dialog_window_))) {
    window->hide();
    // The lambda's copy is the window's last owner, so the window is deleted only after the main
    // loop has run this idle callback.
    Glib::signal_idle().connect_once([window] {});
  }
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
}

}  // namespace nimbrel
