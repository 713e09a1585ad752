// The history of visited pages and the sites' zoom, kept in an SQLite database of the user's.
// Pure: no GTK. Writes go to a thread of their own and are committed as soon as they are
// queued, so recording costs its caller next to nothing and a killed process loses at most the
// last moment; reads (suggestions, zooms) answer at once on the caller's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace nimbrel {

// The most addresses the history keeps; past it the least recently visited go.
constexpr std::size_t kHistoryMostAddresses = 100000;

// A page of the history as the address box offers it.
struct HistoryPage {
  std::string address;
  std::string title;
  bool operator==(const HistoryPage&) const = default;
};

// Whether a page shown at `address` belongs in the history: not "about:" or "data:" ones.
bool Recordable(const std::string& address);
// The site an address belongs to, for its zoom: its host in lower case; "" when it has none.
std::string SiteOf(const std::string& address);
// The words of what the user typed, split at blanks.
std::vector<std::string> WordsOf(const std::string& typed);
// Whether every word is in `address` or in `title`, ignoring the case of ASCII letters.
bool MatchesWords(const std::vector<std::string>& words, const std::string& address,
                  const std::string& title);

class HistoryStore {
 public:
  // Opens the database at `path`, made with its folder when missing. One that cannot be read
  // or is not a database is moved aside (renamed beside it, never removed) and a new one
  // begins: Trouble() then says so, once. When no database can be opened at all, the store
  // keeps nothing, and Trouble() says why.
  explicit HistoryStore(std::string path, std::size_t most = kHistoryMostAddresses);
  // Writes what is still queued, then closes.
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // A visit of `address` at `time` (seconds since 1970): its count goes up, its title is kept
  // unless empty. Queued; returns at once.
  void Record(const std::string& address, const std::string& title, std::int64_t time);
  // The page's title changed after its visit was recorded.
  void Retitle(const std::string& address, const std::string& title);
  // Forgets every visited page (the sites' zooms stay). Queued; the pages are no longer
  // suggested from now on.
  void Clear();
  // Waits until everything queued so far is on disk.
  void Flush();

  // Up to `most` pages whose address or title holds every word typed, the most often and most
  // recently visited first. Quick even on a full history.
  std::vector<HistoryPage> Suggest(const std::string& typed, std::size_t most);

  // A site's zoom, when one is kept; setting it to 1.0 or forgetting it keeps none.
  std::optional<double> Zoom(const std::string& site) const;
  void SetZoom(const std::string& site, double factor);
  void ForgetZoom(const std::string& site);

  // What went wrong opening the database, for the user, once: "" when nothing did (or it was
  // already told).
  std::string TakeTrouble();
  // Where a damaged database was moved, "" when none was.
  const std::string& MovedAside() const { return moved_aside_; }
  // How many addresses are kept now (written ones only).
  std::size_t Count();

 private:
  struct Operation {
    enum Kind { Visit, Title, ClearAll, KeepZoom, DropZoom } kind;
    std::string key;  // the address, or the site
    std::string title;
    std::int64_t time = 0;
    double zoom = 1.0;
  };
  void Open();
  bool OpenAt(std::string& reason);
  void MoveAside();
  void LoadZooms();
  void Queue(Operation operation);
  void Write();  // the writer thread
  void Apply(const Operation& operation);
  void KeepToMost();
  std::vector<HistoryPage> Query(const std::string& sql, const std::vector<std::string>& args,
                                 std::size_t most, bool budgeted);

  const std::string path_;
  const std::size_t most_;
  sqlite3* reader_ = nullptr;  // the caller's thread
  sqlite3* writer_ = nullptr;  // the writer thread's
  std::string trouble_;
  std::string moved_aside_;

  mutable std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable written_;
  std::deque<Operation> queue_;
  std::uint64_t queued_count_ = 0;   // operations queued since the start
  std::uint64_t written_count_ = 0;  // of those, committed (or given up)
  std::uint64_t clear_at_ = 0;       // the last Clear's place in the queue
  bool stopping_ = false;
  std::map<std::string, double> zooms_;
  std::thread thread_;
};

}  // namespace nimbrel
