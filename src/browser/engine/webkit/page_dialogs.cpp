/*
 * Modal dialogs over a page's window: a save dialog that suggests a file name from the page title
 * and starts in the downloads folder, and the print dialog. Both find their parent window by
 * walking up from a widget. A failure to save or to print is shown to the user as an error message
 * box.
 */
#include "browser/engine/webkit/page_dialogs.h"

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include "platform/failure.h"
#include "platform/message_box.h"

namespace nimbrel {
namespace {

// The window the widget sits in, if it sits in one.
GtkWindow* ToplevelOf(GtkWidget* widget) {
  // gtk_widget_get_toplevel returns the widget itself when it sits in no window, so the result is
  // checked to be a real window; null leaves the dialog without a parent.
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  return top != nullptr && gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) ? GTK_WINDOW(top)
                                                                             : nullptr;
}

// A file name for the saved page: its title without characters a file name cannot hold.
std::string SuggestedFileName(std::string title) {
  // Each byte is checked on its own, so UTF-8 letters pass unchanged: "a/b: c" becomes "a_b:
  // c.mht", and an empty title, "." or ".." becomes "page.mht".
  for (char& c : title)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  if (title.empty() || title == "." || title == "..") title = "page";
  return title + ".mht";
}

// The "failed" handler of a print operation, whose data is the MessageBox passed to PrintPage.
void PrintFailed(WebKitPrintOperation*, GError* error, gpointer messages) {
  Guarded([&] {
    static_cast<MessageBox*>(messages)->Show(
        std::string("Could not print the page: ") + (error ? error->message : "unknown error"),
        Buttons::OK, Icon::Error, kAppTitle);
  });
}

}  // namespace

std::optional<std::string> AskWhereToSave(GtkWidget* near, const std::string& title) {
  Gtk::FileChooserDialog dialog("Save Page As", Gtk::FILE_CHOOSER_ACTION_SAVE);
  if (GtkWindow* parent = ToplevelOf(near)) dialog.set_transient_for(*Glib::wrap(parent));
  dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("_Save", Gtk::RESPONSE_ACCEPT);
  dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
  dialog.set_do_overwrite_confirmation(true);
  // Starts in the downloads folder, or in the home folder when there is none or it is not a
  // directory.
  std::string folder = Glib::get_user_special_dir(Glib::USER_DIRECTORY_DOWNLOAD);
  if (folder.empty() || !Glib::file_test(folder, Glib::FILE_TEST_IS_DIR))
    folder = Glib::get_home_dir();
  dialog.set_current_folder(folder);
  dialog.set_current_name(SuggestedFileName(title));
  // Any answer but Save, closing the dialog included, counts as cancelled.
  if (dialog.run() != Gtk::RESPONSE_ACCEPT) return std::nullopt;
  return dialog.get_filename();
}

void ReportSaveFailure(MessageBox& messages, const std::string& path, const std::string& error) {
  messages.Show("Could not save the page as " + path + ": " + error, Buttons::OK, Icon::Error,
                kAppTitle);
}

void PrintPage(WebKitWebView* view, MessageBox& messages) {
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  g_signal_connect(operation, "failed", G_CALLBACK(PrintFailed), &messages);
  // WebKit keeps the operation alive while it prints; the dialog is modal.
  webkit_print_operation_run_dialog(operation, ToplevelOf(GTK_WIDGET(view)));
  g_object_unref(operation);
}

}  // namespace nimbrel
