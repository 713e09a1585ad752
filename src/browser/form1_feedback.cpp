// How a browser window follows its engine's page loads.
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
  ProgressBar1.Show();
  FitBrowserAreaHeight();
  ProgressBar1.SetMax(1);
}

void form1::WebBrowser1_NavigateComplete2() {
  loading_ = false;
  // What the user is typing there stays until it is sent or the box is left.
  if (!address_typed_) SetAddress(WebBrowser1.LocationURL());
  ShowTitle();
  ProgressBar1.Hide();
  FitBrowserAreaHeight();
  SetDefaultCommand(DefaultCommand::Go);
}

// A title that comes late or changes later: the caption only.
void form1::WebBrowser1_TitleChange() {
  ShowTitle();
}

void form1::ShowTitle() {
  set_title(kCaptionPrefix + CaptionTitle(WebBrowser1.LocationName()));
}

void form1::FitBrowserAreaHeight() {
  // A window too short to show any of the page keeps the area's height as it was.
  Try([&] { WebBrowser1.SetHeight(BrowserAreaHeight(ClientHeight())); });
}

}  // namespace nimbrel
