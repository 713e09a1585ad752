// The page's script dialogs: shown beside the window, never modal; too many are refused, and a
// page stuck raising them while the user leaves has its process ended.
#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <utility>

#include "browser/engine/webkit/page_requests.h"
#include "platform/failure.h"

namespace nimbrel {

struct PageRequests::ScriptDialogs {
  static PageRequests& Of(gpointer self) { return *static_cast<PageRequests*>(self); }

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
};

void PageRequests::ConnectScriptDialogs() {
  Connect("script-dialog", G_CALLBACK(ScriptDialogs::ScriptDialog));
}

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
    Glib::signal_idle().connect_once([window] {});
  }
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
}

}  // namespace nimbrel
