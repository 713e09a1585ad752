#include "browser/engine/webkit/webkit_engine.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "browser/engine/rules/address.h"
#include "browser/engine/webkit/find_prompt.h"
#include "browser/engine/webkit/page_dialogs.h"
#include "browser/engine/webkit/page_requests.h"
#include "browser/engine/webkit/webkit_downloads.h"
#include "platform/failure.h"

namespace nimbrel {

EngineFactory MakeWebKitEngineFactory(WebKitEngineOptions options, MessageBox& messages) {
  auto shared = std::make_shared<SharedContext>(std::move(options));
  return [shared, &messages](BrowserEngine* related) -> std::unique_ptr<BrowserEngine> {
    return std::make_unique<WebKitEngine>(shared->Get(), dynamic_cast<WebKitEngine*>(related),
                                          messages);
  };
}

EngineFactory MakePrivateWebKitEngineFactory(WebKitEngineOptions options, MessageBox& messages) {
  auto shared = std::make_shared<PrivateContext>(std::move(options));
  return [shared, &messages](BrowserEngine* related) -> std::unique_ptr<BrowserEngine> {
    std::shared_ptr<WebKitWebContext> context = shared->Get();
    return std::make_unique<WebKitEngine>(context.get(), dynamic_cast<WebKitEngine*>(related),
                                          messages, context);
  };
}

struct WebKitEngine::Callbacks {
  static WebKitEngine& Of(gpointer self) { return *static_cast<WebKitEngine*>(self); }

  static void LoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    Guarded([&] {
      WebKitEngine& engine = Of(self);
      if (event == WEBKIT_LOAD_STARTED) {
        engine.in_load_ = true;
        engine.load_failed_ = false;
        engine.failed_uri_.clear();
        engine.last_progress_ = -1;
        if (!engine.Raise(engine.DownloadBegin) ||
            !engine.Raise(engine.StatusTextChange, "Loading " + engine.LocationURL() + "…"))
          return;
        // WebKit reports the first progress before the load has started.
        engine.RaiseProgress(webkit_web_view_get_estimated_load_progress(view));
      } else if (event == WEBKIT_LOAD_FINISHED) {
        engine.in_load_ = false;
        if (!engine.RaiseProgress(1.0)) return;
        if (!engine.load_failed_ && !engine.Raise(engine.StatusTextChange, std::string("Done")))
          return;
        engine.Raise(engine.NavigateComplete2);
      }
    });
  }

  static gboolean LoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                             gpointer self) {
    Guarded([&] {
      // A stopped load, or one replaced by another, or a response WebKit hands on instead of
      // showing: not failures the user needs to read about.
      if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
          g_error_matches(error, WEBKIT_POLICY_ERROR,
                          WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return;
      WebKitEngine& engine = Of(self);
      engine.load_failed_ = true;
      engine.failed_uri_ = uri ? uri : "";
      engine.StatusTextChange("Could not load " + std::string(uri ? uri : "") + ": " +
                              (error ? error->message : "unknown error"));
    });
    return FALSE;  // WebKit shows its own error page
  }

  // Only between the start and the finish: WebKit also reports progress for its error pages
  // and resets it when the page's process goes.
  static void Progress(WebKitWebView* view, GParamSpec*, gpointer self) {
    Guarded([&] {
      WebKitEngine& engine = Of(self);
      if (engine.in_load_) engine.RaiseProgress(webkit_web_view_get_estimated_load_progress(view));
    });
  }

  // The address changes without a load for fragment links and history.pushState. It also
  // changes while a load is asked for, reverts when one fails, and empties when the page's
  // process goes: none of those completes a navigation.
  static void Uri(WebKitWebView* view, GParamSpec*, gpointer self) {
    Guarded([&] {
      WebKitEngine& engine = Of(self);
      const gchar* uri = webkit_web_view_get_uri(view);
      if (engine.in_load_ || webkit_web_view_is_loading(view) || uri == nullptr || *uri == '\0')
        return;
      engine.NavigateComplete2();
    });
  }

  // A title learnt after the load's finish, or changed by the page later. During a load the
  // load's finish reports the page, title included.
  static void Title(WebKitWebView* view, GParamSpec*, gpointer self) {
    Guarded([&] {
      WebKitEngine& engine = Of(self);
      if (engine.in_load_ || webkit_web_view_is_loading(view)) return;
      engine.TitleChange();
    });
  }

  static void MouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self) {
    Guarded([&] {
      WebKitEngine& engine = Of(self);
      const gchar* uri = webkit_hit_test_result_context_is_link(hit)
                             ? webkit_hit_test_result_get_link_uri(hit)
                             : nullptr;
      std::string link = uri ? uri : "";
      if (link == engine.link_) return;
      engine.link_ = link;
      engine.PointerOverLink(link);
    });
  }

  static void WebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                   gpointer self) {
    Guarded([&] {
      WebKitEngine& engine = Of(self);
      engine.in_load_ = false;
      if (engine.Raise(engine.StatusTextChange, std::string("The page stopped working")))
        engine.Raise(engine.NavigateComplete2);
    });
  }

  // The engines made for a page's pop-up while its "create" is being answered. A new window
  // may ask for its start page as it is made; the pop-up's page must win over that, as WebKit
  // loads it only once the view has been handed over. So those engines hold their navigations
  // until the answer is known.
  struct Birth {
    const WebKitEngine* opener;
    std::vector<std::pair<WebKitEngine*, std::weak_ptr<int>>> born;
  };
  static inline Birth* birth = nullptr;  // the one being answered (UI thread only)

  // WebKit asks for a new window and waits for the answer. A page past its chain's allowance
  // gets none, as if the window had blocked it; otherwise the window decides.
  static GtkWidget* Create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    GtkWidget* answer = nullptr;
    Guarded([&] {
      WebKitEngine& engine = Of(self);
      const bool gesture = webkit_navigation_action_is_user_gesture(action);
      const std::shared_ptr<PopupAllowance> popups = engine.popups_;
      if (!popups->MayOpen(gesture, PopupAllowance::Clock::now())) {
        engine.Raise(engine.StatusTextChange, std::string("Pop-up blocked"));
        return;
      }
      EngineObject ppDisp{};
      bool Cancel = false;
      Birth this_birth{&engine, {}};
      bool lives = false;
      {
        struct Restore {
          Birth* outer;
          ~Restore() { birth = outer; }
        } restore{std::exchange(birth, &this_birth)};
        lives = engine.Raise(engine.NewWindow2, ppDisp, Cancel);
      }
      // The handler may have let pending events run and destroyed anything, this engine
      // included: from here on only the locals are sure to exist.
      if (Cancel && lives) engine.Raise(engine.StatusTextChange, std::string("Pop-up blocked"));
      WebKitEngine* made = Cancel ? nullptr : dynamic_cast<WebKitEngine*>(ppDisp.engine);
      if (made != nullptr) popups->Opened(gesture, PopupAllowance::Clock::now());
      for (const auto& [child, child_alive] : this_birth.born) {
        if (child_alive.expired()) continue;
        child->hold_navigation_ = false;
        std::optional<std::string> held = std::exchange(child->held_navigation_, std::nullopt);
        // The engine handed over shows the pop-up's page; the others go where they were sent.
        if (child != made && held) child->Navigate(*held);
      }
      if (made != nullptr) answer = GTK_WIDGET(made->view_);
    });
    return answer;
  }

  // WebKit says when a view it asked for with "create" may be shown.
  static void ReadyToShow(WebKitWebView*, gpointer self) {
    Guarded([&] {
      WebKitEngine& engine = Of(self);
      engine.Raise(engine.ReadyToShow);
    });
  }

  // A site asks for a password: WebKit shows its own prompt inside the page. The question is
  // kept while the prompt is up, so that the prompt can be given up from the keyboard.
  static gboolean Authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                               gpointer self) {
    Guarded([&] {
      WebKitEngine& engine = Of(self);
      g_object_ref(request);
      if (engine.authentication_ != nullptr) g_object_unref(engine.authentication_);
      engine.authentication_ = request;
    });
    return FALSE;
  }

  // A prompt leaves the page: its question has been answered, or WebKit gave it up.
  static void ChildRemoved(GtkContainer*, GtkWidget*, gpointer self) {
    WebKitEngine& engine = Of(self);
    if (engine.authentication_ != nullptr)
      g_object_unref(std::exchange(engine.authentication_, nullptr));
  }

  // The page enters or leaves fullscreen. WebKit itself then makes the window fullscreen or
  // not (the handlers return false); the window gives the page the whole of it meanwhile.
  static gboolean EnterFullscreen(WebKitWebView*, gpointer self) {
    Guarded([&] { Of(self).Raise(Of(self).EnterFullscreen); });
    return FALSE;
  }
  static gboolean LeaveFullscreen(WebKitWebView*, gpointer self) {
    Guarded([&] { Of(self).Raise(Of(self).LeaveFullscreen); });
    return FALSE;
  }

  // The user's click in the page: the page may open a window for it.
  static gboolean ButtonPress(GtkWidget*, GdkEventButton*, gpointer self) {
    Guarded([&] { Of(self).popups_->UserActed(PopupAllowance::Clock::now()); });
    return FALSE;
  }

  // Runs before WebKit's own key handling. (F5 and the other browser keys are the window's,
  // which sees every key before the page.)
  static gboolean KeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
    gboolean handled = FALSE;
    Guarded([&] {
      WebKitEngine& engine = Of(self);
      engine.popups_->UserActed(PopupAllowance::Clock::now());
      const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
      const guint key = gdk_keyval_to_lower(event->keyval);
      if (modifiers == GDK_CONTROL_MASK && key == GDK_KEY_f) {
        handled = TRUE;
        engine.OpenFindPrompt();
      } else if (modifiers == GDK_CONTROL_MASK && key == GDK_KEY_p) {
        handled = TRUE;
        engine.Print();
      }
    });
    return handled;
  }

  struct PendingSave {
    std::function<void(const std::string&)> done;
  };

  static void SaveFinished(GObject* view, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<PendingSave> pending(static_cast<PendingSave*>(data));
    GError* error = nullptr;
    std::string reason;
    if (!webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
      reason = error != nullptr ? error->message : "unknown error";
      g_clear_error(&error);
    }
    Guarded([&] { pending->done(reason); });
  }
};

WebKitEngine::WebKitEngine(WebKitWebContext* context, WebKitEngine* related, MessageBox& messages,
                           std::shared_ptr<WebKitWebContext> private_context)
    : messages_(messages), private_context_(std::move(private_context)) {
  GtkWidget* made = related != nullptr ? webkit_web_view_new_with_related_view(related->view_)
                                       : webkit_web_view_new_with_context(context);
  view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(made));
  popups_ = related != nullptr ? related->popups_ : std::make_shared<PopupAllowance>();
  if (related != nullptr && Callbacks::birth != nullptr && Callbacks::birth->opener == related) {
    hold_navigation_ = true;
    Callbacks::birth->born.emplace_back(this, alive_);
  }
  // Every window.open reaches "create", where the window's pop-up switch decides.
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view_),
                                                                TRUE);
  gtk_widget_show(GTK_WIDGET(view_));
  widget_ = Glib::wrap(GTK_WIDGET(view_));

  page_requests_ = std::make_unique<PageRequests>(*this, view_);
  Connect("load-changed", G_CALLBACK(Callbacks::LoadChanged));
  Connect("load-failed", G_CALLBACK(Callbacks::LoadFailed));
  Connect("notify::estimated-load-progress", G_CALLBACK(Callbacks::Progress));
  Connect("notify::uri", G_CALLBACK(Callbacks::Uri));
  Connect("notify::title", G_CALLBACK(Callbacks::Title));
  Connect("mouse-target-changed", G_CALLBACK(Callbacks::MouseTarget));
  Connect("web-process-terminated", G_CALLBACK(Callbacks::WebProcessTerminated));
  Connect("create", G_CALLBACK(Callbacks::Create));
  Connect("ready-to-show", G_CALLBACK(Callbacks::ReadyToShow));
  Connect("key-press-event", G_CALLBACK(Callbacks::KeyPress));
  Connect("button-press-event", G_CALLBACK(Callbacks::ButtonPress));
  Connect("authenticate", G_CALLBACK(Callbacks::Authenticate));
  Connect("remove", G_CALLBACK(Callbacks::ChildRemoved));
  Connect("enter-fullscreen", G_CALLBACK(Callbacks::EnterFullscreen));
  Connect("leave-fullscreen", G_CALLBACK(Callbacks::LeaveFullscreen));
  AttachDownloads(view_, this);
}

WebKitEngine::~WebKitEngine() {
  page_requests_.reset();
  find_prompt_.reset();
  AttachDownloads(view_, nullptr);
  // A destroyed view has already dropped its handlers.
  for (const auto id : handlers_)
    if (g_signal_handler_is_connected(view_, id)) g_signal_handler_disconnect(view_, id);
  if (authentication_ != nullptr) g_object_unref(authentication_);
  g_object_unref(view_);
}

void WebKitEngine::Connect(const char* signal, GCallback callback) {
  handlers_.push_back(g_signal_connect(view_, signal, callback, this));
}

void WebKitEngine::Navigate(const std::string& url) {
  if (hold_navigation_) {
    held_navigation_ = url;
    return;
  }
  const Navigation navigation = ResolveNavigation(url);
  switch (navigation.kind) {
    case Navigation::Kind::kNothing:
      return;
    case Navigation::Kind::kNotAnAddress:
      StatusTextChange("Not an address: " + navigation.address);
      return;
    case Navigation::Kind::kLoad:
      page_requests_->Leave([this, address = navigation.address] {
        webkit_web_view_load_uri(view_, address.c_str());
      });
      return;
  }
}

void WebKitEngine::ExitFullscreen() {
  // In a world of our own, so that the page's scripts cannot stand in for the call.
  webkit_web_view_evaluate_javascript(
      view_, "if (document.fullscreenElement) document.exitFullscreen().catch(() => {})", -1,
      "nimbrel", nullptr, nullptr, nullptr, nullptr);
}

void WebKitEngine::GoBack() {
  if (!webkit_web_view_can_go_back(view_)) throw Failure("no page to go back to");
  page_requests_->Leave([this] { webkit_web_view_go_back(view_); });
}

void WebKitEngine::GoForward() {
  if (!webkit_web_view_can_go_forward(view_)) throw Failure("no page to go forward to");
  page_requests_->Leave([this] { webkit_web_view_go_forward(view_); });
}

void WebKitEngine::Stop() {
  page_requests_->Leave([this] { webkit_web_view_stop_loading(view_); }, /*leaves_page=*/false);
}

void WebKitEngine::Refresh() {
  page_requests_->Leave([this] {
    if (!page_requests_->ReloadFailedPage()) webkit_web_view_reload(view_);
  });
}

void WebKitEngine::TryClose() {
  page_requests_->TryClose();
}

Gtk::Widget* WebKitEngine::Prompt() {
  // WebKit puts the prompts it draws over the page into the view as widgets of their own.
  GtkWidget* prompt = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(view_),
      +[](GtkWidget* child, gpointer found) {
        if (gtk_widget_get_visible(child)) *static_cast<GtkWidget**>(found) = child;
      },
      &prompt);
  return prompt != nullptr ? Glib::wrap(prompt) : nullptr;
}

bool WebKitEngine::CancelPrompt() {
  Gtk::Widget* prompt = Prompt();
  if (authentication_ == nullptr || prompt == nullptr) return false;
  // Without a password: the page shows what the site answers those who give none.
  WebKitAuthenticationRequest* request = std::exchange(authentication_, nullptr);
  webkit_authentication_request_authenticate(request, nullptr);
  g_object_unref(request);
  gtk_widget_destroy(prompt->gobj());
  return true;
}

void WebKitEngine::ExecWB(std::int32_t cmdID, std::int32_t /*cmdexecopt*/) {
  switch (cmdID) {
    case OLECMDID_SAVEAS:
      SaveAs();
      return;
    case OLECMDID_PRINT:
      Print();
      return;
    case OLECMDID_COPY:
      webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_COPY);
      return;
    case OLECMDID_CUT:
      webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_CUT);
      return;
    default:
      throw Failure("the page has no command " + std::to_string(cmdID));
  }
}

bool WebKitEngine::RaiseProgress(double fraction) {
  const auto percent = static_cast<std::int32_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
  if (percent == last_progress_) return true;
  last_progress_ = percent;
  return Raise(ProgressChange, percent, 100);
}

std::string WebKitEngine::LocationURL() const {
  // WebKit puts the previous address back while it fails a load, then shows its error page
  // at the failed one: the failed address is the one the user asked for.
  if (load_failed_ && !failed_uri_.empty()) return failed_uri_;
  const gchar* uri = webkit_web_view_get_uri(view_);
  return uri != nullptr ? uri : "";
}

bool WebKitEngine::ShowsOwnPage() const {
  return load_failed_ || page_requests_->OwnPageShown();
}

void WebKitEngine::SetZoom(double factor) {
  webkit_web_view_set_zoom_level(view_, factor);
}

double WebKitEngine::Zoom() const {
  return webkit_web_view_get_zoom_level(view_);
}

std::string WebKitEngine::LocationName() const {
  if (load_failed_) return LocationURL();
  const gchar* title = webkit_web_view_get_title(view_);
  return title != nullptr && *title != '\0' ? title : LocationURL();
}

int WebKitEngine::DownloadsRunning() const {
  return RunningDownloads(view_);
}

void WebKitEngine::CancelDownloads() {
  nimbrel::CancelDownloads(view_);
}

int WebKitEngine::SessionDownloadsRunning() const {
  return RunningDownloadsEverywhere();
}

void WebKitEngine::CancelSessionDownloads() {
  CancelDownloadsEverywhere();
}

void WebKitEngine::CancelDownload(int id) {
  nimbrel::CancelDownload(view_, id);
}

void WebKitEngine::SavePage(const std::string& path,
                            std::function<void(const std::string& error)> done) {
  auto pending = std::make_unique<Callbacks::PendingSave>(Callbacks::PendingSave{std::move(done)});
  GFile* file = g_file_new_for_path(path.c_str());
  // The view stays alive until the save has finished; `done` is freed by SaveFinished.
  webkit_web_view_save_to_file(view_, file, WEBKIT_SAVE_MODE_MHTML, nullptr,
                               &Callbacks::SaveFinished, pending.release());
  g_object_unref(file);
}

void WebKitEngine::SaveAs() {
  const gchar* title = webkit_web_view_get_title(view_);
  std::optional<std::string> path;
  // The dialog lets events run; the engine may go with its window meanwhile.
  if (!Survives([&] { path = AskWhereToSave(GTK_WIDGET(view_), title != nullptr ? title : ""); }) ||
      !path)
    return;
  SavePage(*path, [&messages = messages_, path = *path](const std::string& error) {
    if (!error.empty()) ReportSaveFailure(messages, path, error);
  });
}

void WebKitEngine::Print() {
  PrintPage(view_, messages_);
}

void WebKitEngine::OpenFindPrompt() {
  if (!find_prompt_)
    find_prompt_ =
        std::make_unique<FindPrompt>(*widget_, webkit_web_view_get_find_controller(view_));
  find_prompt_->Open();
}

}  // namespace nimbrel
