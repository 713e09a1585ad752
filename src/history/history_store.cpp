/*
 * Keeps the visited pages and each site's zoom in an SQLite file through two connections: callers
 * queue changes, and one writer thread commits them, while counts and suggestions read on the
 * caller's own connection. Open prepares the schema, and a file judged damaged is moved aside so a
 * new one can begin. Queue appends under mutex_ and wakes Write, which applies a whole batch in
 * one transaction, trims the pages to most_ and advances written_count_, which Flush and Suggest
 * compare with the queue's counters. zooms_ mirrors the zooms table so Zoom answers without the
 * database. Suggest scans by rank under a short time budget, then asks the trigram word index when
 * the scan runs out.
 */
#include "history/history_store.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <utility>

namespace nimbrel {

namespace {

// A week's worth of recency for each doubling of the visits: a page visited four times a month
// ago ranks with one visited once a week after it.
constexpr const char* kSchema = R"(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
CREATE TABLE IF NOT EXISTS pages (
  id INTEGER PRIMARY KEY,
  address TEXT NOT NULL UNIQUE,
  title TEXT NOT NULL DEFAULT '',
  visits INTEGER NOT NULL,
  last_visit INTEGER NOT NULL,
  rank REAL NOT NULL);
CREATE INDEX IF NOT EXISTS pages_by_rank ON pages (rank DESC);
CREATE INDEX IF NOT EXISTS pages_by_last_visit ON pages (last_visit, id);
CREATE VIRTUAL TABLE IF NOT EXISTS pages_words USING fts5 (
  address, title, content = 'pages', content_rowid = 'id', tokenize = 'trigram');
CREATE TRIGGER IF NOT EXISTS pages_added AFTER INSERT ON pages BEGIN
  INSERT INTO pages_words (rowid, address, title) VALUES (new.id, new.address, new.title);
END;
CREATE TRIGGER IF NOT EXISTS pages_retitled AFTER UPDATE OF address, title ON pages
WHEN old.title IS NOT new.title OR old.address IS NOT new.address BEGIN
  INSERT INTO pages_words (pages_words, rowid, address, title)
    VALUES ('delete', old.id, old.address, old.title);
  INSERT INTO pages_words (rowid, address, title) VALUES (new.id, new.address, new.title);
END;
CREATE TABLE IF NOT EXISTS zooms (site TEXT PRIMARY KEY, factor REAL NOT NULL);
)";
// Kept apart: Clear empties the word index at once instead of row by row.
constexpr const char* kDeletedTrigger = R"(
CREATE TRIGGER IF NOT EXISTS pages_deleted AFTER DELETE ON pages BEGIN
  INSERT INTO pages_words (pages_words, rowid, address, title)
    VALUES ('delete', old.id, old.address, old.title);
END;
)";

// A new row gets rank = time + 604800 seconds (one week). A repeat visit gets rank = latest visit
// + a week × log2(old visits + 2), which is log2 of the new count + 1: 1 visit adds 1 week, 3
// visits add 2 weeks, 7 visits add 3. last_visit takes the max, so a visit recorded out of order
// never moves it back, and an empty title never overwrites a kept one.
constexpr const char* kVisit = R"(
INSERT INTO pages (address, title, visits, last_visit, rank) VALUES (?1, ?2, 1, ?3, ?3 + 604800.0)
ON CONFLICT (address) DO UPDATE SET
  title = CASE WHEN excluded.title <> '' THEN excluded.title ELSE pages.title END,
  visits = pages.visits + 1,
  last_visit = max(pages.last_visit, excluded.last_visit),
  rank = max(pages.last_visit, excluded.last_visit) + 604800.0 * log2(pages.visits + 2)
)";

// How long the plain search may run before the word index is asked instead.
constexpr auto kScanBudget = std::chrono::milliseconds(4);

// Masks an extended result code down to its primary code. Only busy, locked, out of memory, full
// and I/O errors leave the file in place. Any other code, such as SQLITE_NOTADB or SQLITE_CORRUPT,
// counts as damage and makes Open move the file aside.
bool Damaged(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_IOERR:
      return false;  // a database in use or a full disk is not a damaged one
    default:
      return true;
  }
}

// One prepared statement, finalized at the end of its scope.
class Statement {
 public:
  // If preparing fails, SQLite leaves statement_ null, and operator bool reports that.
  // sqlite3_finalize accepts null, so the destructor needs no check.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return statement_ != nullptr; }
  sqlite3_stmt* get() { return statement_; }
  // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` may go away
  // before the statement is stepped.
  void Bind(int at, const std::string& text) {
    sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  // A NULL column gives a null pointer and becomes "". The length comes from sqlite3_column_bytes,
  // called after the text, so embedded NUL bytes are kept.
  std::string Text(int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text != nullptr ? std::string(text, sqlite3_column_bytes(statement_, column)) : "";
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

void Report(sqlite3* db, const char* what) {
  std::cerr << "nimbrel: history: " << what << ": " << sqlite3_errmsg(db) << "\n";
}

// Runs one or more statements. A failure is only reported and returned, and the caller chooses
// what follows.
bool Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  Report(db, "a write failed");
  return false;
}

// A word for LIKE: its wildcards taken literally.
std::string LikePattern(const std::string& word) {
  // Wraps the word in % so it matches anywhere. Each %, _ or backslash gets a backslash, to match
  // the ESCAPE '\' written in Suggest: "50%_off" becomes "%50\%\_off%".
  std::string pattern = "%";
  for (const char c : word) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

// A word for the word index: one quoted string.
std::string MatchString(const std::string& word) {
  // Quoting makes FTS5 read the word as one string, not as syntax such as AND or NEAR. A quote
  // inside is doubled: ab"c becomes "ab""c".
  std::string quoted = "\"";
  for (const char c : word) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Only ASCII A–Z are folded, by adding 32. Bytes of 128 and above must match exactly, so non-ASCII
// letters stay case-sensitive here.
bool ContainsIgnoringCase(const std::string& text, const std::string& word) {
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  return std::search(text.begin(), text.end(), word.begin(), word.end(), [&](char a, char b) {
           return lower(static_cast<unsigned char>(a)) == lower(static_cast<unsigned char>(b));
         }) != text.end();
}

// Tries path.damaged, then path.damaged-1, -2 and so on. It takes the first name for which neither
// the file nor its -wal journal exists, so an earlier moved-aside history is never overwritten.
std::string FreeName(const std::string& path) {
  for (int n = 0;; ++n) {
    std::string name = path + ".damaged" + (n == 0 ? "" : "-" + std::to_string(n));
    if (!g_file_test(name.c_str(), G_FILE_TEST_EXISTS) &&
        !g_file_test((name + "-wal").c_str(), G_FILE_TEST_EXISTS))
      return name;
  }
}

}  // namespace

// g_uri_parse_scheme returns null for text without a valid scheme, so plain words and relative
// paths are not recorded. The about and data schemes are compared without case, so "ABOUT:blank"
// is refused too.
bool Recordable(const std::string& address) {
  if (address.empty()) return false;
  char* scheme = g_uri_parse_scheme(address.c_str());
  const bool ours = scheme != nullptr && (g_ascii_strcasecmp(scheme, "about") == 0 ||
                                          g_ascii_strcasecmp(scheme, "data") == 0);
  g_free(scheme);
  return scheme != nullptr && !ours;
}

std::string SiteOf(const std::string& address) {
  gchar* host = nullptr;
  if (!g_uri_split(address.c_str(), G_URI_FLAGS_NONE, nullptr, nullptr, &host, nullptr, nullptr,
                   nullptr, nullptr, nullptr) ||
      host == nullptr) {
    g_free(host);
    return "";
  }
  gchar* lower = g_ascii_strdown(host, -1);
  std::string site = lower;
  g_free(lower);
  g_free(host);
  return site;
}

// The space appended to `typed` flushes the last word. Runs of blanks give no empty words: " foo\t
// bar" gives {"foo", "bar"}.
std::vector<std::string> WordsOf(const std::string& typed) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : typed + ' ') {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(std::exchange(word, ""));
    } else {
      word += c;
    }
  }
  return words;
}

// Gives false for no words. Each word may be found in either field on its own, so "git docs"
// matches the address "github.com" titled "Docs".
bool MatchesWords(const std::vector<std::string>& words, const std::string& address,
                  const std::string& title) {
  return !words.empty() && std::all_of(words.begin(), words.end(), [&](const std::string& word) {
    return ContainsIgnoringCase(address, word) || ContainsIgnoringCase(title, word);
  });
}

// The writer thread starts only when Open left a writer connection. Without one, Queue drops every
// change and Flush returns at once.
HistoryStore::HistoryStore(std::string path, std::size_t most)
    : path_(std::move(path)), most_(most) {
  Open();
  if (writer_ != nullptr) thread_ = std::thread([this] { Write(); });
}

// stopping_ is set under the mutex so Write cannot miss the wake-up. Write returns only once the
// queue is empty, so everything queued is written before the join. The connections close only
// after that, when no thread still uses them.
HistoryStore::~HistoryStore() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  if (thread_.joinable()) thread_.join();
  sqlite3_close_v2(reader_);
  sqlite3_close_v2(writer_);
}

// The folder is made with mode 0700, readable by its owner only.
void HistoryStore::Open() {
  gchar* folder = g_path_get_dirname(path_.c_str());
  g_mkdir_with_parents(folder, 0700);
  g_free(folder);
  std::string reason;
  if (OpenAt(reason)) {
    LoadZooms();
    return;
  }
  const bool exists = g_file_test(path_.c_str(), G_FILE_TEST_EXISTS);
  // Only an existing file whose open left an error code judged as damage is moved aside. Busy,
  // locked or full-disk errors fall through and keep nothing, but leave the file untouched.
  if (exists && Damaged(sqlite3_errcode(writer_ != nullptr ? writer_ : reader_))) {
    sqlite3_close_v2(std::exchange(writer_, nullptr));
    sqlite3_close_v2(std::exchange(reader_, nullptr));
    MoveAside();
    std::string again;
    if (!moved_aside_.empty() && OpenAt(again)) {
      trouble_ = "The history of visited pages could not be read (" + reason + "). It was kept as " +
                 moved_aside_ + ", and a new history begins.";
      return;
    }
    // An empty moved_aside_ means the rename failed; the first reason is kept. Otherwise the
    // second attempt's reason, when it has one, is the one told.
    if (!again.empty()) reason = again;
  }
  // Both connections end null here, so no writer thread starts, and Count and Suggest return
  // nothing.
  sqlite3_close_v2(std::exchange(writer_, nullptr));
  sqlite3_close_v2(std::exchange(reader_, nullptr));
  trouble_ = "The history of visited pages cannot be kept in " + path_ + " (" + reason +
             "). Pages visited now are not remembered.";
}

// NOMUTEX drops SQLite's own locking, since each connection is used by one thread only. The schema
// runs on the writer before the reader opens. WAL mode lets the reader read while the writer
// commits.
bool HistoryStore::OpenAt(std::string& reason) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  auto failed = [&](sqlite3* db) {
    reason = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    return false;
  };
  if (sqlite3_open_v2(path_.c_str(), &writer_, flags, nullptr) != SQLITE_OK) return failed(writer_);
  // The writer may wait 5 s for a lock. The reader waits at most 200 ms, so a suggestion never
  // stalls the caller long.
  sqlite3_busy_timeout(writer_, 5000);
  if (sqlite3_exec(writer_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(writer_, kDeletedTrigger, nullptr, nullptr, nullptr) != SQLITE_OK)
    return failed(writer_);
  if (sqlite3_open_v2(path_.c_str(), &reader_, flags, nullptr) != SQLITE_OK) return failed(reader_);
  sqlite3_busy_timeout(reader_, 200);
  return true;
}

// On a failed rename moved_aside_ stays empty, and Open gives up instead of opening over the
// damaged file.
void HistoryStore::MoveAside() {
  const std::string aside = FreeName(path_);
  if (g_rename(path_.c_str(), aside.c_str()) != 0) {
    std::cerr << "nimbrel: history: " << path_ << " cannot be moved aside: "
              << g_strerror(errno) << "\n";
    return;
  }
  moved_aside_ = aside;
  // Its journal belongs with it; the shared-memory index is made again from the journal.
  g_rename((path_ + "-wal").c_str(), (aside + "-wal").c_str());
  // The shared-memory file would describe the old journal, so it goes instead of following the
  // file.
  g_remove((path_ + "-shm").c_str());
}

// Runs in the constructor before the writer thread exists, so zooms_ is filled without the mutex.
void HistoryStore::LoadZooms() {
  Statement zooms(reader_, "SELECT site, factor FROM zooms");
  if (!zooms) return;
  while (sqlite3_step(zooms.get()) == SQLITE_ROW)
    zooms_[zooms.Text(0)] = sqlite3_column_double(zooms.get(), 1);
}

std::string HistoryStore::TakeTrouble() {
  return std::exchange(trouble_, "");
}

void HistoryStore::Queue(Operation operation) {
  if (writer_ == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(operation));
    ++queued_count_;
    // clear_at_ keeps the ordinal of the latest Clear. If five changes are queued and the sixth is
    // a Clear, it is 6, and Suggest answers nothing until written_count_ reaches 6.
    if (queue_.back().kind == Operation::ClearAll) clear_at_ = queued_count_;
  }
  queued_.notify_one();
}

void HistoryStore::Record(const std::string& address, const std::string& title,
                          std::int64_t time) {
  Queue({Operation::Visit, address, title, time});
}

void HistoryStore::Retitle(const std::string& address, const std::string& title) {
  Queue({Operation::Title, address, title});
}

void HistoryStore::Clear() {
  Queue({Operation::ClearAll, {}, {}});
}

// Takes the count queued so far and waits only for that many. Changes queued while it waits do not
// lengthen the wait.
void HistoryStore::Flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t until = queued_count_;
  written_.wait(lock, [&] { return written_count_ >= until; });
}

// Holds the mutex only to wait and to swap the queue out, so callers can keep queuing while a
// batch is written.
void HistoryStore::Write() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    // Reached with stopping_ set and nothing left, so the loop ends only after the queue is
    // drained.
    if (queue_.empty()) return;
    std::deque<Operation> batch;
    batch.swap(queue_);
    lock.unlock();
    bool cleared = false;
    // BEGIN IMMEDIATE takes the write lock at once. If it fails, the batch is not applied, yet it
    // is still counted below, so Flush never waits forever.
    if (Exec(writer_, "BEGIN IMMEDIATE")) {
      for (const Operation& operation : batch) {
        Apply(operation);
        cleared = cleared || operation.kind == Operation::ClearAll;
      }
      KeepToMost();
      // A failed commit is rolled back, so no batch is left half applied.
      if (!Exec(writer_, "COMMIT")) Exec(writer_, "ROLLBACK");
    }
    // What was cleared leaves no trace in the file's free pages or its journal.
    if (cleared) {
      // VACUUM cannot run inside a transaction, so it comes after the commit.
      Exec(writer_, "VACUUM");
      Exec(writer_, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    lock.lock();
    // Counts the whole batch, applied or not, and wakes every Flush waiting.
    written_count_ += batch.size();
    written_.notify_all();
  }
}

// Each change prepares its own statement. A failure is reported but not returned, so the rest of
// the batch still commits.
void HistoryStore::Apply(const Operation& operation) {
  switch (operation.kind) {
    case Operation::Visit: {
      Statement visit(writer_, kVisit);
      visit.Bind(1, operation.key);
      visit.Bind(2, operation.title);
      sqlite3_bind_int64(visit.get(), 3, operation.time);
      if (sqlite3_step(visit.get()) != SQLITE_DONE) Report(writer_, "a visit was not recorded");
      break;
    }
    case Operation::Title: {
      // Changes only an address already kept; an unknown address gains no row.
      Statement title(writer_, "UPDATE pages SET title = ?2 WHERE address = ?1");
      title.Bind(1, operation.key);
      title.Bind(2, operation.title);
      if (sqlite3_step(title.get()) != SQLITE_DONE) Report(writer_, "a title was not recorded");
      break;
    }
    // Without the delete trigger, removing every page would add one index deletion per row. The
    // 'delete-all' command then empties the word index in one step, and the trigger is made again
    // for single deletions. All of this runs inside the batch's transaction.
    case Operation::ClearAll:
      Exec(writer_, "DROP TRIGGER IF EXISTS pages_deleted");
      Exec(writer_, "DELETE FROM pages");
      Exec(writer_, "INSERT INTO pages_words (pages_words) VALUES ('delete-all')");
      Exec(writer_, kDeletedTrigger);
      break;
    case Operation::KeepZoom: {
      // The site is the table's primary key, so a second zoom for the same site replaces the
      // first.
      Statement zoom(writer_, "INSERT OR REPLACE INTO zooms (site, factor) VALUES (?1, ?2)");
      zoom.Bind(1, operation.key);
      sqlite3_bind_double(zoom.get(), 2, operation.zoom);
      if (sqlite3_step(zoom.get()) != SQLITE_DONE) Report(writer_, "a zoom was not kept");
      break;
    }
    case Operation::DropZoom: {
      Statement zoom(writer_, "DELETE FROM zooms WHERE site = ?1");
      zoom.Bind(1, operation.key);
      if (sqlite3_step(zoom.get()) != SQLITE_DONE) Report(writer_, "a zoom was not forgotten");
      break;
    }
  }
}

// Trims right after a batch, inside its transaction: with most_ = 100000 and 100003 pages kept,
// the 3 with the oldest last_visit go, the lower id first on ties. Each deletion fires
// pages_deleted and so leaves the word index too.
void HistoryStore::KeepToMost() {
  Statement count(writer_, "SELECT count(*) FROM pages");
  if (!count || sqlite3_step(count.get()) != SQLITE_ROW) return;
  const auto kept = static_cast<std::size_t>(sqlite3_column_int64(count.get(), 0));
  if (kept <= most_) return;
  Statement oldest(writer_,
                   "DELETE FROM pages WHERE id IN "
                   "(SELECT id FROM pages ORDER BY last_visit, id LIMIT ?1)");
  sqlite3_bind_int64(oldest.get(), 1, static_cast<sqlite3_int64>(kept - most_));
  if (sqlite3_step(oldest.get()) != SQLITE_DONE) Report(writer_, "old pages were not removed");
}

// Reads on the caller's connection, so only committed pages are counted.
std::size_t HistoryStore::Count() {
  if (reader_ == nullptr) return 0;
  Statement count(reader_, "SELECT count(*) FROM pages");
  if (!count || sqlite3_step(count.get()) != SQLITE_ROW) return 0;
  return static_cast<std::size_t>(sqlite3_column_int64(count.get(), 0));
}

// Binds `args` from parameter 1 onward, then `most` as the last parameter, which each query's SQL
// places at LIMIT ?.
std::vector<HistoryPage> HistoryStore::Query(const std::string& sql,
                                             const std::vector<std::string>& args,
                                             std::size_t most, bool budgeted) {
  std::vector<HistoryPage> pages;
  Statement query(reader_, sql.c_str());
  if (!query) return pages;
  int at = 1;
  for (const std::string& arg : args) query.Bind(at++, arg);
  sqlite3_bind_int64(query.get(), at, static_cast<sqlite3_int64>(most));
  const auto deadline = std::chrono::steady_clock::now() + kScanBudget;
  // Every 2000 virtual-machine steps, the handler compares the time with the deadline held on this
  // frame. Returning 1 interrupts the statement. The handler is removed before the frame ends.
  if (budgeted)
    sqlite3_progress_handler(
        reader_, 2000,
        [](void* until) {
          return std::chrono::steady_clock::now() >
                         *static_cast<std::chrono::steady_clock::time_point*>(until)
                     ? 1
                     : 0;
        },
        const_cast<std::chrono::steady_clock::time_point*>(&deadline));
  int step = 0;
  while ((step = sqlite3_step(query.get())) == SQLITE_ROW)
    pages.push_back({query.Text(0), query.Text(1)});
  if (budgeted) sqlite3_progress_handler(reader_, 0, nullptr, nullptr);
  // Rows found before the interruption are kept, and the empty page after them tells Suggest to
  // try the index. Any other error just ends the rows.
  if (step == SQLITE_INTERRUPT) pages.push_back({});  // a last empty page: not finished
  return pages;
}

// While a queued Clear is unwritten, the reader would still see the old pages, so nothing is
// suggested.
std::vector<HistoryPage> HistoryStore::Suggest(const std::string& typed, std::size_t most) {
  const std::vector<std::string> words = WordsOf(typed);
  if (reader_ == nullptr || words.empty() || most == 0) return {};
  {
    std::lock_guard lock(mutex_);
    if (clear_at_ > written_count_) return {};  // being cleared
  }
  // The best ranked pages first, the words looked for in each: quick when they are common.
  std::string where;
  std::vector<std::string> likes;
  std::vector<std::string> indexed;
  std::string short_words;
  std::vector<std::string> short_likes;
  for (const std::string& word : words) {
    const std::string condition = "(address LIKE ? ESCAPE '\\' OR title LIKE ? ESCAPE '\\')";
    where += (where.empty() ? "" : " AND ") + condition;
    likes.push_back(LikePattern(word));
    likes.push_back(LikePattern(word));
    // The trigram tokenizer cannot match fewer than three characters, so shorter words (counted in
    // UTF-8 characters) stay LIKE conditions on the indexed query. Typing "ab github" indexes
    // "github" and keeps "ab" as LIKE.
    if (g_utf8_strlen(word.c_str(), -1) >= 3) {
      indexed.push_back(MatchString(word));
    } else {
      short_words += " AND (p.address LIKE ? ESCAPE '\\' OR p.title LIKE ? ESCAPE '\\')";
      short_likes.push_back(LikePattern(word));
      short_likes.push_back(LikePattern(word));
    }
  }
  // Returns the scan's rows when it finished, even none, since a finished scan has seen every
  // page.
  std::vector<HistoryPage> pages = Query(
      "SELECT address, title FROM pages WHERE " + where + " ORDER BY rank DESC LIMIT ?", likes,
      most, true);
  if (pages.empty() || !pages.back().address.empty()) return pages;
  pages.pop_back();
  // Rare words: the word index finds the few pages that hold them.
  if (indexed.empty()) return pages;
  std::string match;
  // Joined with AND, so every indexed word must occur: "git" and "docs" give "git" AND "docs" with
  // quotes.
  for (const std::string& word : indexed) match += (match.empty() ? "" : " AND ") + word;
  // The MATCH string comes first and the short words' patterns follow, in the order of the
  // placeholders.
  std::vector<std::string> args{match};
  args.insert(args.end(), short_likes.begin(), short_likes.end());
  // Unbudgeted, and it replaces the partial rows, ranked again by the page's rank.
  return Query(
      "SELECT p.address, p.title FROM pages_words JOIN pages p ON p.id = pages_words.rowid "
      "WHERE pages_words MATCH ?" +
          short_words + " ORDER BY p.rank DESC LIMIT ?",
      args, most, false);
}

// Answered from the in-memory map only, so a zoom set just now is seen before it is written.
std::optional<double> HistoryStore::Zoom(const std::string& site) const {
  std::lock_guard lock(mutex_);
  const auto kept = zooms_.find(site);
  if (kept == zooms_.end()) return std::nullopt;
  return kept->second;
}

void HistoryStore::SetZoom(const std::string& site, double factor) {
  if (site.empty()) return;
  // A factor within 0.005 of 1.0 counts as none: 1.004 forgets the site, and 1.006 keeps it.
  if (factor > 0.995 && factor < 1.005) {
    ForgetZoom(site);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // The map changes before the write is queued, and even when no writer exists.
    zooms_[site] = factor;
  }
  Queue({Operation::KeepZoom, site, {}, 0, factor});
}

void HistoryStore::ForgetZoom(const std::string& site) {
  if (site.empty()) return;
  {
    std::lock_guard lock(mutex_);
    // Nothing is queued when the site had no zoom, so repeated forgetting costs nothing.
    if (zooms_.erase(site) == 0) return;
  }
  Queue({Operation::DropZoom, site, {}});
}

}  // namespace nimbrel
