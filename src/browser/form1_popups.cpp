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
// A pop-up's window shows after this long even when its engine never says its page is ready.
constexpr unsigned kShowAnywayMs = 1000;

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
  if (window != nullptr) window->ShowWhenReady();
  // WebKit goes on with this engine after the handler returns: the window, if it was closed
  // meanwhile, goes only once that is done.
  Glib::signal_idle().connect_once([keep] {});
}

void form1::ShowWhenReady() {
  // Once the request is answered, the page that asked goes on: it starts the pop-up's page and
  // asks this window's engine whether it may load it and show the answer. The window shows when
  // its engine says the page is ready, and then only once nothing else waits: realizing, laying
  // out and drawing all its controls takes several milliseconds, which the page's questions
  // need not wait for. An engine whose page process ended first never says so; its window shows
  // all the same after kShowAnywayMs.
  page_ready_ = WebBrowser1.ReadyToShow.connect(sigc::mem_fun(*this, &form1::ShowWhenIdle));
  show_anyway_ = Glib::signal_timeout().connect(
      [this] {
        ShowWhenIdle();
        return false;
      },
      kShowAnywayMs);
}

void form1::ShowWhenIdle() {
  page_ready_.disconnect();
  show_anyway_.disconnect();
  Glib::signal_idle().connect_once(
      [window = weak_from_this()] {
        const auto shown = window.lock();
        // A window unloaded meanwhile is no longer the application's, though its object lives.
        if (!shown) return;
        const auto loaded = shown->app_.BrowserWindows();
        if (std::find(loaded.begin(), loaded.end(), shown.get()) != loaded.end())
          Try([&] { shown->show(); });
      },
      Glib::PRIORITY_DEFAULT_IDLE);
}

void form1::Image7_Click() {
  OpenNewWindow();
}

form1* form1::OpenNewWindow() {
  return app_.OpenBrowserWindow();
}

}  // namespace nimbrel
