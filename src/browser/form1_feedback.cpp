// How a browser window follows its engine's page loads.
#include "app.h"
#include "browser/caption.h"
#include "browser/form1.h"
#include "browser/layout.h"
#include "platform/failure.h"

namespace nimbrel {

void form1::WebBrowser1_StatusTextChange(const std::string& Text) {
  lblStatus.set_text(Text);
}

void form1::WebBrowser1_PointerOverLink(const std::string& Address) {
  lblStatus.SetQuietText(Address);
}

void form1::WebBrowser1_ProgressChange(std::int32_t Progress, std::int32_t ProgressMax) {
  Try([&] { ProgressBar1.SetMax(static_cast<float>(ProgressMax)); });
  Try([&] { ProgressBar1.SetValue(static_cast<float>(Progress)); });
  Try([&] { ProgressBar1.Refresh(); });
}

void form1::WebBrowser1_DownloadBegin() {
  loading_ = true;
  Try([&] { ApplySiteZoom(); });
  ProgressBar1.Show();
  FitBrowserAreaHeight();
  ProgressBar1.SetMax(1);
}

void form1::WebBrowser1_NavigateComplete2() {
  loading_ = false;
  // The box the user holds keeps what they see until they send it or leave it.
  if (!address_held_) SetAddress(WebBrowser1.LocationURL());
  ShowTitle();
  Try([&] { ApplySiteZoom(); });
  Try([&] { RecordVisit(); });
  ProgressBar1.Hide();
  FitBrowserAreaHeight();
  SetDefaultCommand(DefaultCommand::Go);
  if (!WebBrowser1.Private()) app_.SessionChanged();
}

// A title that comes late or changes later: the caption only.
void form1::WebBrowser1_TitleChange() {
  ShowTitle();
  Try([&] { RecordTitle(); });
}

void form1::ShowTitle() {
  set_title(WindowCaption(WebBrowser1.LocationName(), WebBrowser1.Private()));
}

void form1::FitBrowserAreaHeight() {
  if (fullscreen_) return;  // the page keeps the whole window
  // A window too short to show any of the page keeps the area's height as it was.
  Try([&] { WebBrowser1.SetHeight(BrowserAreaHeight(ClientHeight())); });
}

}  // namespace nimbrel
