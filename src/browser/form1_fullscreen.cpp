// A browser window in fullscreen: the page alone on the whole screen, at the page's request or
// the user's (F11), until the page leaves it or the user presses F11 or Escape.
#include "browser/form1.h"
#include "browser/layout.h"
#include "platform/failure.h"

namespace nimbrel {

void form1::WebBrowser1_EnterFullscreen() {
  ShowFullscreen(true);
}

void form1::WebBrowser1_LeaveFullscreen() {
  if (!fullscreen_) return;
  fullscreen_->page = false;  // it has left already
  RestoreFromFullscreen();
}

void form1::ToggleFullscreen() {
  if (!LeaveFullscreen()) ShowFullscreen(false);
}

bool form1::LeaveFullscreen() {
  if (!fullscreen_) return false;
  RestoreFromFullscreen();
  return true;
}

void form1::ShowFullscreen(bool page) {
  if (fullscreen_) {
    fullscreen_->page = fullscreen_->page || page;
    return;
  }
  FullscreenState state{page, {}};
  for (Strip* strip : {&Picture2, &Picture3, &Picture1}) {
    state.strips_shown.push_back(strip->get_visible());
    strip->hide();
  }
  fullscreen_ = std::move(state);
  FitPageToWindow();
  // The page is all there is to type into.
  WebBrowser1.widget().grab_focus();
  fullscreen();
}

void form1::FitPageToWindow() {
  Try([&] { MoveTo(client_, WebBrowser1.widget(), 0, 0); });
  Try([&] { WebBrowser1.SetWidth(ClientWidth()); });
  Try([&] { WebBrowser1.SetHeight(ClientHeight()); });
}

void form1::RestoreFromFullscreen() {
  const FullscreenState state = *std::exchange(fullscreen_, std::nullopt);
  Try([&] { MoveTo(client_, WebBrowser1.widget(), 0, kBrowserAreaTop); });
  auto shown = state.strips_shown.begin();
  for (Strip* strip : {&Picture2, &Picture3, &Picture1}) strip->set_visible(*shown++);
  Form_Resize();
  unfullscreen();
  if (state.page) WebBrowser1.ExitFullscreen();
}

}  // namespace nimbrel
