// The session's file downloads as the status strip and the Downloads window read them.
#pragma once

#include <sigc++/signal.h>

#include <string>
#include <vector>

#include "browser/engine/download_news.h"

namespace nimbrel {

class DownloadList {
 public:
  // Takes a download's news: a download not seen before goes first (the list is newest first),
  // a known one is brought up to date. A download that has ended stays as it ended.
  void Update(const DownloadNews& news);

  const std::vector<DownloadNews>& items() const { return items_; }
  // The download `id`, or null.
  const DownloadNews* Find(int id) const;
  // How many still run.
  int Running() const;

  // Raised after every change, with the id of the download that changed.
  sigc::signal<void(int id)> changed;

 private:
  std::vector<DownloadNews> items_;
};

// What the status strip says of a download: "Downloading report.pdf: 42%", "Downloaded
// report.pdf to /home/me/Downloads", "Download failed: report.pdf: REASON", "Download cancelled:
// report.pdf". A download whose size is not known counts its bytes instead of a percentage.
std::string StatusText(const DownloadNews& news);

// What the Downloads window shows beside a download's name: its progress or its outcome.
std::string ProgressText(const DownloadNews& news);

// The percentage of a download with a known size, 0 to 100; -1 when its size is not known.
int Percent(const DownloadNews& news);

}  // namespace nimbrel
