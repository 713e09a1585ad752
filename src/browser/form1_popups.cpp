// The pop-up switch, pages' requests for new windows, and New Window.
#include <glibmm/main.h>

#include <algorithm>

#include "app.h"
#include "browser/form1.h"
#include "platform/events.h"
#include "platform/failure.h"
#include "platform/message_box.h"

namespace nimbrel {

namespace {
form1& Made(form1* window) {
  if (window == nullptr) throw Failure("the new window could not be made");
  return *window;
}
}  // namespace

void form1::Image10_Click() {
  if (!popups.get_active()) {
    popups.set_active(true);
    AllowPopups = kFalse;
    app_.messages().Show("Popups will be blocked", Buttons::OK, Icon::Information, kAppTitle);
    Label5.show();
    Label5.set_text("Popups Blocked");
  } else {
    popups.set_active(false);
    AllowPopups = kTrue;
    app_.messages().Show("Popups Allowed", Buttons::OK, Icon::Information, kAppTitle);
    Label5.show();
    Label5.set_text("Popups Allowed");
  }
}

void form1::WebBrowser1_NewWindow2(EngineObject& ppDisp, bool& Cancel) {
  if (AllowPopups != kTrue) {
    Cancel = true;
    return;
  }
  Cancel = false;
  // Pending events may close this very window; its object stays until the request is done.
  const auto keep = app_.Keep(*this);
  const auto running = app_.HoldEnd();
  DoEvents();
  form1* window = nullptr;
  Try([&] { window = &app_.NewBrowserWindow(&WebBrowser1); });
  Try([&] { Made(window).WebBrowser1.SetRegisterAsBrowser(true); });
  Try([&] { ppDisp = Made(window).WebBrowser1.Object(); });
  if (window != nullptr) window->ShowOnceAnswered();
  // WebKit goes on with this engine after the handler returns: the window, if it was closed
  // meanwhile, goes only once that is done.
  Glib::signal_idle().connect_once([keep] {});
}

void form1::ShowOnceAnswered() {
  // The page that asked for this window waits, stopped, until the request is answered; showing
  // the window (realizing, mapping and laying out all its controls) is left to the moment after,
  // so that the page goes on and its pop-up starts loading meanwhile. At high priority it still
  // shows before any ordinary event of the window or its page is handled.
  Glib::signal_idle().connect_once(
      [window = weak_from_this()] {
        const auto shown = window.lock();
        // A window unloaded meanwhile is no longer the application's, though its object lives.
        if (!shown) return;
        const auto loaded = shown->app_.BrowserWindows();
        if (std::find(loaded.begin(), loaded.end(), shown.get()) != loaded.end())
          Try([&] { shown->show(); });
      },
      Glib::PRIORITY_HIGH);
}

void form1::Image7_Click() {
  OpenNewWindow();
}

form1* form1::OpenNewWindow() {
  return app_.OpenBrowserWindow();
}

}  // namespace nimbrel
