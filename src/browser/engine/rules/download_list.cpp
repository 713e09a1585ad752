/*
 * Keeps the session's downloads in one vector, newest first, and turns a download's news into the
 * strings the status strip and the Downloads window show. Update looks a download up by id, puts a
 * new one at the front or overwrites a known one while it still runs, and then raises changed.
 * Find and Running read the same vector. Percent feeds both text functions, which fall back to a
 * byte count when the total is unknown.
 */
#include "browser/engine/rules/download_list.h"

#include <glib.h>

#include <algorithm>

namespace nimbrel {
namespace {

// g_format_size takes an unsigned count, so a negative byte count is shown as 0; the string it
// allocates is copied out and freed here.
std::string Size(std::int64_t bytes) {
  gchar* text = g_format_size(static_cast<guint64>(std::max<std::int64_t>(bytes, 0)));
  std::string size = text;
  g_free(text);
  return size;
}

}  // namespace

void DownloadList::Update(const DownloadNews& news) {
  auto known = std::find_if(items_.begin(), items_.end(),
                            [&](const DownloadNews& item) { return item.id == news.id; });
  if (known == items_.end()) {
    // Inserting at the front keeps items() newest first, and it moves every later element, so a
    // pointer Find returned earlier no longer holds.
    items_.insert(items_.begin(), news);
  } else {
    // The end is final: news that comes late (progress read before the end) changes nothing.
    if (!nimbrel::Running(known->state)) return;
    *known = news;
  }
  // Reached only after an insert or an overwrite: the early return for an ended download raises
  // nothing.
  changed.emit(news.id);
}

const DownloadNews* DownloadList::Find(int id) const {
  auto known = std::find_if(items_.begin(), items_.end(),
                            [&](const DownloadNews& item) { return item.id == id; });
  return known == items_.end() ? nullptr : &*known;
}

int DownloadList::Running() const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const DownloadNews& item) {
    return nimbrel::Running(item.state);
  }));
}

int Percent(const DownloadNews& news) {
  if (news.total <= 0) return -1;
  // Received 420 of 1000 gives 42; the clamp keeps a received count past the total at 100.
  return static_cast<int>(std::clamp<std::int64_t>(news.received * 100 / news.total, 0, 100));
}

std::string StatusText(const DownloadNews& news) {
  switch (news.state) {
    case DownloadState::Requested:
    case DownloadState::Receiving:
      if (Percent(news) < 0)
        return "Downloading " + news.name + ": " + std::to_string(news.received) + " bytes";
      return "Downloading " + news.name + ": " + std::to_string(Percent(news)) + "%";
    case DownloadState::Complete:
      return "Downloaded " + news.name + " to " + news.folder;
    case DownloadState::Failed:
      return "Download failed: " + news.name + ": " + news.reason;
    case DownloadState::Cancelled:
      return "Download cancelled: " + news.name;
  }
  // Reached only for a state value outside the listed cases.
  return "";
}

std::string ProgressText(const DownloadNews& news) {
  switch (news.state) {
    case DownloadState::Requested:
      return "Starting…";
    case DownloadState::Receiving:
      if (Percent(news) < 0) return Size(news.received);
      return std::to_string(Percent(news)) + "% of " + Size(news.total);
    case DownloadState::Complete:
      return Size(news.received) + ", in " + news.folder;
    case DownloadState::Failed:
      return "Failed: " + news.reason;
    case DownloadState::Cancelled:
      return "Cancelled";
  }
  return "";
}

}  // namespace nimbrel
