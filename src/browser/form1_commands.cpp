// The address box and the toolbar's commands.
#include "app.h"
#include "browser/form1.h"
#include "favorites/frmFavorites.h"
#include "help/frmhelp.h"
#include "platform/failure.h"
#include "settings/frmSettings.h"

namespace nimbrel {

void form1::Combo1_KeyPress(int& KeyAscii) {
  if (KeyAscii == 13) {
    Image15_Click();
    KeyAscii = 0;
  }
}

void form1::Label2_Click() {
  cmdgo_Click();
}
void form1::Image15_Click() {
  cmdgo_Click();
}

void form1::Image2_Click() {
  NavigateToStartupPage();
}

// Engine commands whose failure is dropped: at the ends of the history, or with nothing to act
// on, the window stays as it was.
void form1::Image5_Click() {
  Try([&] { WebBrowser1.GoBack(); });
}
void form1::Image4_Click() {
  Try([&] { WebBrowser1.GoForward(); });
}
void form1::Image3_Click() {
  Try([&] { WebBrowser1.Refresh(); });
}
void form1::Image9_Click() {
  Try([&] { WebBrowser1.ExecWB(OLECMDID_SAVEAS, OLECMDEXECOPT_DONTPROMPTUSER); });
}
void form1::Image11_Click() {
  Try([&] { WebBrowser1.ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER); });
}
void form1::Image12_Click() {
  Try([&] { WebBrowser1.ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DONTPROMPTUSER); });
}
void form1::Image13_Click() {
  Try([&] { WebBrowser1.ExecWB(OLECMDID_CUT, OLECMDEXECOPT_DONTPROMPTUSER); });
}

void form1::Image1_Click() {
  WebBrowser1.Stop();
}

// The settings window is shared: showing it ties it to no browser window.
void form1::Image14_Click() {
  app_.settings().present();
}

void form1::Image18_Click() {
  WebBrowser1.Navigate(kPromotionalPage1);
}
void form1::Image19_Click() {
  WebBrowser1.Navigate(kPromotionalPage2);
}

void form1::Image6_Click() {
  frmFavorites* favorites = nullptr;
  try {
    favorites = &app_.favorites();
  } catch (const Failure& failure) {
    // A list that could not be read is never shown, so it can never be saved over the file.
    app_.messages().Show(failure.what(), Buttons::OK, Icon::Error, kAppTitle);
    return;
  }
  favorites->present();
}
void form1::Image20_Click() {
  app_.help().present();
}

}  // namespace nimbrel
