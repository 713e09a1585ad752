// How a browser window follows the file downloads its pages start, and the question before the
// last window closes on running ones.
#include <algorithm>

#include "app.h"
#include "browser/form1.h"
#include "platform/failure.h"

namespace nimbrel {

void form1::WebBrowser1_FileDownload(const DownloadNews& news) {
  using Stage = DownloadNews::Stage;
  switch (news.stage) {
    case Stage::Started:
    case Stage::Progress:
      downloads_.insert(news.id);
      if (news.total > 0) {
        const auto percent =
            static_cast<int>(std::clamp<std::int64_t>(news.received * 100 / news.total, 0, 100));
        lblStatus.set_text("Downloading " + news.name + ": " + std::to_string(percent) + "%");
        // The bar shows the fraction of the download told last.
        Try([&] { ProgressBar1.Show(); });
        Try([&] { ProgressBar1.SetMax(100); });
        Try([&] { ProgressBar1.SetValue(static_cast<float>(percent)); });
        Try([&] { ProgressBar1.Refresh(); });
      } else {
        lblStatus.set_text("Downloading " + news.name + ": " + std::to_string(news.received) +
                           " bytes");
      }
      return;
    case Stage::Finished:
    case Stage::Failed:
      lblStatus.set_text(news.stage == Stage::Finished
                             ? "Downloaded " + news.name + " to " + news.folder
                             : "Download failed: " + news.name + ": " + news.reason);
      if (downloads_.erase(news.id) > 0 && downloads_.empty()) Try([&] { ProgressBar1.Hide(); });
      return;
  }
}

bool form1::MayCloseWithDownloads() {
  if (app_.BrowserWindows().size() > 1 || WebBrowser1.DownloadsRunning() == 0) return true;
  if (app_.messages().Show("A download is still running. Quit anyway?", Buttons::YesNo,
                           Icon::Question, kAppTitle) != IDYES)
    return false;
  WebBrowser1.CancelDownloads();
  return true;
}

}  // namespace nimbrel
