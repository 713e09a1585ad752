// The dialogs a page opens over its window: where to save it, and how to print it. Their
// failures are told through the application's message boxes.
#pragma once

#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace nimbrel {

class MessageBox;

// Asks where to save the page titled `title`, over the window that holds `near`: the chosen
// path, or nothing when the user cancelled. The dialog runs its own loop while it waits.
std::optional<std::string> AskWhereToSave(GtkWidget* near, const std::string& title);

// Tells the user that the page could not be saved at `path`, and why.
void ReportSaveFailure(MessageBox& messages, const std::string& path, const std::string& error);

// Shows the print dialog over the view's window and prints as the user chooses there. A
// failure to print is told through `messages`, which must outlive the printing.
void PrintPage(WebKitWebView* view, MessageBox& messages);

}  // namespace nimbrel
