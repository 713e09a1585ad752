// How a browser window follows the file downloads its pages start, the way from its status label
// to the Downloads window, and the question before the last window closes on running ones.
#include <algorithm>

#include "app.h"
#include "browser/engine/rules/download_list.h"
#include "browser/form1.h"
#include "platform/failure.h"

namespace nimbrel {

void form1::WebBrowser1_FileDownload(const DownloadNews& news) {
  app_.downloads().Update(news);
  // A download's start, its name and its end are news; its progress is only shown, and only
  // when it reads differently (a slow download's percent stays for many ticks).
  const auto told = downloads_told_.find(news.id);
  const std::string text = StatusText(news);
  if (told == downloads_told_.end() || told->second != news.state)
    lblStatus.set_text(text);
  else if (lblStatus.get_text() != text)
    lblStatus.SetQuietText(text);
  if (Running(news.state))
    downloads_told_[news.id] = news.state;
  else
    downloads_told_.erase(news.id);
  if (Running(news.state)) {
    downloads_.insert(news.id);
    if (const int percent = Percent(news); percent >= 0) {
      // The bar shows the fraction of the download told last.
      Try([&] { ProgressBar1.Show(); });
      Try([&] { ProgressBar1.SetMax(100); });
      Try([&] { ProgressBar1.SetValue(static_cast<float>(percent)); });
      Try([&] { ProgressBar1.Refresh(); });
    }
    return;
  }
  if (downloads_.erase(news.id) > 0 && downloads_.empty()) Try([&] { ProgressBar1.Hide(); });
}

void form1::lblStatus_Click() {
  // The label tells of the latest download only; while any runs, a click shows them all.
  if (app_.downloads().Running() > 0) app_.ShowDownloads();
}

bool form1::MayCloseWithDownloads() {
  // Downloads end with the web context they run in: the private windows' one with the last
  // private window, and every one with the last window, whichever kind it is.
  const auto windows = app_.BrowserWindows();
  const bool last = windows.size() <= 1;
  const bool last_private =
      WebBrowser1.Private() && std::none_of(windows.begin(), windows.end(), [this](form1* other) {
        return other != this && other->WebBrowser1.Private();
      });
  if (!last && !last_private) return true;
  if ((last ? WebBrowser1.SessionDownloadsRunning() : WebBrowser1.DownloadsRunning()) == 0)
    return true;
  const std::string question =
      last ? "A download is still running. Quit anyway?"
           : "A download of the private windows is still running. Close anyway?";
  if (app_.messages().Show(question, Buttons::YesNo, Icon::Question, kAppTitle) != IDYES)
    return false;
  if (last)
    WebBrowser1.CancelSessionDownloads();
  else
    WebBrowser1.CancelDownloads();
  return true;
}

}  // namespace nimbrel
