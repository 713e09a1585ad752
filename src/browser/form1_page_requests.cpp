// What a page asks of its window: to close it, permissions, links the user opens in a new
// window, and leaving a page that asks first.
#include "app.h"
#include "browser/form1.h"
#include "platform/failure.h"
#include "platform/message_box.h"

namespace nimbrel {

void form1::ConnectPageRequests() {
  WebBrowser1.WindowClosing.connect(sigc::mem_fun(*this, &form1::WebBrowser1_WindowClosing));
  WebBrowser1.PermissionRequest.connect(
      sigc::mem_fun(*this, &form1::WebBrowser1_PermissionRequest));
  WebBrowser1.NewWindowForLink.connect(sigc::mem_fun(*this, &form1::WebBrowser1_NewWindowForLink));
  WebBrowser1.LeavePage.connect(sigc::mem_fun(*this, &form1::WebBrowser1_LeavePage));
}

// A page may close only a window that was made for a page's request; the windows the user
// opened stay, as in every browser.
void form1::WebBrowser1_WindowClosing(bool ByScript) {
  if (ByScript && !WebBrowser1.RegisterAsBrowser()) return;
  if (!MayCloseWithDownloads()) return;
  app_.UnloadBrowserWindow(*this);
}

// Asked once per site and kind in a session; closing the box denies.
void form1::WebBrowser1_PermissionRequest(const std::string& Site, Permission What,
                                          const std::shared_ptr<PageQuestion>& Question) {
  const auto key = std::make_pair(Site, What);
  const auto& answers = app_.permission_answers();
  if (const auto known = answers.find(key); known != answers.end()) {
    Question->Answer(known->second);
    return;
  }
  AskForPage(Question, Site + " wants to " + PermissionText(What) + ". Allow?",
             [this, key](bool allow) { app_.permission_answers()[key] = allow; });
}

// The user asked for it, so the pop-up switch does not apply; this window keeps its page.
void form1::WebBrowser1_NewWindowForLink(const std::string& Address) {
  // A link of a private page opens in a private window.
  form1* window = app_.OpenBrowserWindow(std::nullopt, WebBrowser1.Private());
  if (window == nullptr) return;
  Try([&] { window->WebBrowser1.Navigate(Address); });
}

void form1::WebBrowser1_LeavePage(const std::shared_ptr<PageQuestion>& Question) {
  AskForPage(Question,
             "This page asks you to confirm that you want to leave it; what you "
             "entered may not be saved. Leave this page?");
}

// The box never runs a loop of its own inside the engine's notification: the page waits for
// its answer, and the window keeps working meanwhile.
void form1::AskForPage(const std::shared_ptr<PageQuestion>& Question, const std::string& text,
                       std::function<void(bool yes)> answered) {
  if (!Question->Open()) return;
  const auto entry = questions_.emplace(questions_.end());
  entry->question = Question;
  entry->withdrawn = Question->Withdrawn.connect([this, entry] { questions_.erase(entry); });
  try {
    entry->box = app_.messages().Ask(text, Buttons::YesNo, Icon::Question, kAppTitle,
                                     [this, entry, answered = std::move(answered)](int answer) {
                                       const bool yes = answer == IDYES;
                                       const auto question = entry->question;
                                       questions_.erase(entry);
                                       if (answered) answered(yes);
                                       question->Answer(yes);
                                     });
  } catch (...) {
    questions_.erase(entry);
    throw;
  }
}

void form1::EndPageQuestions() {
  std::list<OpenQuestion> open;
  open.swap(questions_);
  for (OpenQuestion& entry : open) entry.withdrawn.disconnect();
  for (OpenQuestion& entry : open) {
    entry.box.Withdraw();
    entry.question->Answer(false);
  }
}

}  // namespace nimbrel
