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
void form1::WebBrowser1_PermissionRequest(const std::string& Site, Permission What, bool& Allow) {
  auto& answers = app_.permission_answers();
  const auto key = std::make_pair(Site, What);
  if (const auto known = answers.find(key); known != answers.end()) {
    Allow = known->second;
    return;
  }
  const int answer = app_.messages().Show(Site + " wants to " + PermissionText(What) + ". Allow?",
                                          Buttons::YesNo, Icon::Question, kAppTitle);
  Allow = answer == IDYES;
  answers[key] = Allow;
}

// The user asked for it, so the pop-up switch does not apply; this window keeps its page.
void form1::WebBrowser1_NewWindowForLink(const std::string& Address) {
  form1* window = OpenNewWindow();
  if (window == nullptr) return;
  Try([&] { window->WebBrowser1.Navigate(Address); });
}

void form1::WebBrowser1_LeavePage(bool& Leave) {
  Leave = app_.messages().Show(
              "This page asks you to confirm that you want to leave it; what you "
              "entered may not be saved. Leave this page?",
              Buttons::YesNo, Icon::Question, kAppTitle) == IDYES;
}

}  // namespace nimbrel
