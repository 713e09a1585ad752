#include "browser/engine/webkit/webkit_downloads.h"

#include <libsoup/soup.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "browser/engine/rules/downloads.h"
#include "platform/failure.h"

namespace nimbrel {
namespace {

// Object data: the engine of a view, and the watch of a context.
constexpr const char* kEngineKey = "nimbrel-engine";
constexpr const char* kWatchKey = "nimbrel-downloads";

// How often the progress of running downloads is told (ms). Each new text has GTK lay out and
// draw the window while WebKit's messages stream in: told five times a second, that cost a fast
// download about a tenth of its speed against a bare WebKit window.
constexpr guint kPollInterval = 1000;
// How long cancelling them all waits for WebKit to give up the files (µs).
constexpr gint64 kCancelWait = 2 * G_USEC_PER_SEC;

std::string Text(const GError* error) {
  return error != nullptr && error->message != nullptr ? error->message : "unknown error";
}

std::string UriOf(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

class DownloadWatch;
// The watch of every web context there is: the shared one, and the private windows' while one
// is open.
std::set<DownloadWatch*>& Watches() {
  static std::set<DownloadWatch*> watches;
  return watches;
}

class DownloadWatch {
 public:
  DownloadWatch(std::string folder) : folder_(std::move(folder)) { Watches().insert(this); }
  // The context has gone (this is its data): a download still running leaves no partial file.
  ~DownloadWatch() {
    Watches().erase(this);
    if (poll_ != 0) g_source_remove(poll_);
    for (auto& item : items_) {
      g_signal_handlers_disconnect_by_data(item->download, item.get());
      Try([&] { RemovePartial(*item); });
      g_weak_ref_clear(&item->view);
      g_object_unref(item->download);
    }
  }
  DownloadWatch(const DownloadWatch&) = delete;
  DownloadWatch& operator=(const DownloadWatch&) = delete;

  void Attach(BrowserEngine* engine) { engines_.push_back(engine); }
  void Detach(BrowserEngine* engine) { std::erase(engines_, engine); }

  int Running() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const auto& item) {
      return nimbrel::Running(item->state);
    }));
  }

  void Cancel(int id) {
    Item* item = Find(id);
    if (item == nullptr || !nimbrel::Running(item->state)) return;
    item->state = DownloadState::Cancelled;
    // WebKit answers with "failed" and "finished", where the file goes and the end is told.
    webkit_download_cancel(item->download);
  }

  void CancelAll() {
    std::vector<int> running;
    for (const auto& item : items_)
      if (nimbrel::Running(item->state)) running.push_back(item->id);
    for (const int id : running) Cancel(id);
    // WebKit's network process lets go of the files a moment later.
    const gint64 deadline = g_get_monotonic_time() + kCancelWait;
    const guint tick = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!items_.empty() && g_get_monotonic_time() < deadline)
      g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    for (auto& item : items_) Try([&] { RemovePartial(*item); });
  }

  std::string Folder() const {
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    const std::string wanted = !folder_.empty() ? folder_ : special != nullptr ? special : "";
    return DownloadFolder(wanted, g_get_home_dir());
  }

  static void Started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    Guarded([&] {
      auto& watch = *static_cast<DownloadWatch*>(self);
      auto item = std::make_unique<Item>();
      item->watch = &watch;
      item->download = WEBKIT_DOWNLOAD(g_object_ref(download));
      g_weak_ref_init(&item->view, webkit_download_get_web_view(download));
      item->id = ++last_id_;
      item->uri = UriOf(download);
      Item* raw = item.get();
      watch.items_.push_back(std::move(item));
      g_signal_connect(download, "decide-destination", G_CALLBACK(&DecideDestination), raw);
      g_signal_connect(download, "failed", G_CALLBACK(&Failed), raw);
      g_signal_connect(download, "finished", G_CALLBACK(&Finished), raw);
      if (watch.poll_ == 0) watch.poll_ = g_timeout_add(kPollInterval, &Poll, &watch);
    });
  }

 private:
  struct Item {
    DownloadWatch* watch;
    WebKitDownload* download;  // held until WebKit has finished with it
    GWeakRef view;             // the page's view, while it lives
    int id;
    std::string uri;
    DownloadState state = DownloadState::Requested;
    // Set when WebKit asks where the file goes: until then the user has not heard of it.
    std::string folder;
    std::string name;  // the safe name before the free-name rule
    int number = 0;    // the free-name rule's choice when it started
    std::string temp;  // where WebKit writes the data, "" until it is named
    std::int64_t total = -1;
    std::int64_t told_received = 0;
    std::string reason;  // why it failed
  };

  static gboolean DecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
    Guarded([&] {
      Item& item = *static_cast<Item*>(data);
      if (item.state != DownloadState::Requested) return;
      DownloadWatch& watch = *item.watch;
      item.folder = watch.Folder();
      item.name = DownloadFileName(suggested != nullptr ? suggested : "", item.uri);
      if (WebKitURIResponse* response = webkit_download_get_response(download)) {
        const guint64 length = webkit_uri_response_get_content_length(response);
        if (length > 0) item.total = static_cast<std::int64_t>(length);
      }
      try {
        item.number = FreeNameNumber(item.folder, item.name, watch.NamesInUse(item));
        item.temp = TempFileName(item.folder, watch.TempsInUse());
      } catch (const Failure& failure) {
        item.state = DownloadState::Failed;
        item.reason = failure.what();
        webkit_download_cancel(download);
        return;
      }
      gchar* destination = g_filename_to_uri(item.temp.c_str(), nullptr, nullptr);
      // WebKit makes the file only where there is none. (Handing it a file of ours to overwrite
      // instead costs its network process a copy-and-sync replace at every start.)
      webkit_download_set_allow_overwrite(download, FALSE);
      webkit_download_set_destination(download, destination);
      g_free(destination);
      item.state = DownloadState::Receiving;
      Tell(item);
    });
    return TRUE;
  }

  // Progress is looked at on a timer rather than at each piece of data (WebKit's come in
  // 8 KiB pieces, many thousands a second on a fast line), which would keep the UI busy for
  // nothing.
  static gboolean Poll(gpointer self) {
    auto& watch = *static_cast<DownloadWatch*>(self);
    Guarded([&] {
      std::vector<int> ids;
      for (const auto& item : watch.items_)
        if (item->state == DownloadState::Receiving) ids.push_back(item->id);
      // A handler may end downloads: each is looked up again before it is told.
      for (const int id : ids) {
        Item* item = watch.Find(id);
        if (item == nullptr || item->state != DownloadState::Receiving) continue;
        const std::int64_t received = Received(*item);
        if (received == item->told_received) continue;
        item->told_received = received;
        Tell(*item);
      }
    });
    if (watch.Running() > 0) return G_SOURCE_CONTINUE;
    watch.poll_ = 0;
    return G_SOURCE_REMOVE;
  }

  static std::int64_t Received(const Item& item) {
    return static_cast<std::int64_t>(webkit_download_get_received_data_length(item.download));
  }

  static void Failed(WebKitDownload*, GError* error, gpointer data) {
    Guarded([&] {
      Item& item = *static_cast<Item*>(data);
      // Cancelled or failed by us: the state says so already.
      if (!nimbrel::Running(item.state)) return;
      // WebKit itself calls off a download it has not yet named, for one when a link's download
      // attribute leads to another site: it loads the address as a page instead, and what the
      // server sends comes as a download of its own. The user never hears of the first (it has
      // no folder), so it ends as cancelled without a word.
      const bool called_off =
          item.state == DownloadState::Requested &&
          g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
      const bool by_user =
          g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
      item.state = called_off || by_user ? DownloadState::Cancelled : DownloadState::Failed;
      item.reason = Text(error);
    });
  }

  static void Finished(WebKitDownload*, gpointer data) {
    Guarded([&] { static_cast<Item*>(data)->watch->End(*static_cast<Item*>(data)); });
  }

  // WebKit is done with the download: the file takes its name if it is whole, or goes; the
  // user hears of the end if they heard of the start.
  void End(Item& item) {
    std::string name = NumberedName(item.name, item.number);
    if (nimbrel::Running(item.state)) {
      item.reason = Incomplete(item);
      if (item.reason.empty()) {
        try {
          name = CommitFile(item.temp, item.folder, item.name, item.number);
          item.state = DownloadState::Complete;
        } catch (const Failure& error) {
          item.reason = error.what();
        }
      }
      if (item.state != DownloadState::Complete) item.state = DownloadState::Failed;
    }
    if (item.state != DownloadState::Complete) Try([&] { RemovePartial(item); });
    if (!item.folder.empty()) Tell(item, name);
    Forget(item);
  }

  // Why a download WebKit calls finished is not whole, or "".
  static std::string Incomplete(const Item& item) {
    if (item.temp.empty()) return "the download was never named";
    const std::int64_t received = Received(item);
    // A coded body (gzip, say) is counted by its coded size: only a plain one can be compared.
    WebKitURIResponse* response = webkit_download_get_response(item.download);
    SoupMessageHeaders* headers =
        response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
    const char* coding =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    const bool plain = coding == nullptr || g_ascii_strcasecmp(coding, "identity") == 0;
    if (plain && item.total > 0 && received < item.total)
      return "the connection ended after " + std::to_string(received) + " of " +
             std::to_string(item.total) + " bytes";
    struct stat info;
    if (stat(item.temp.c_str(), &info) != 0) return "the data was not saved";
    if (info.st_size < received) return "the data was not saved whole";
    return "";
  }

  static void RemovePartial(const Item& item) {
    if (item.temp.empty()) return;
    RemoveFile(item.temp);
    // WebKit may keep the data beside the destination until it is complete.
    RemoveFile(item.temp + ".wkdownload");
  }

  // Tells the download's news to the engine whose page started it, or while that has gone, to
  // another engine of the session.
  static void Tell(const Item& item, const std::string& name = "") {
    DownloadNews news;
    news.state = item.state;
    news.id = item.id;
    news.name = name.empty() ? NumberedName(item.name, item.number) : name;
    news.folder = item.folder;
    news.received = Received(item);
    news.total = item.total;
    news.reason = item.reason;
    BrowserEngine* engine = nullptr;
    if (gpointer view = g_weak_ref_get(const_cast<GWeakRef*>(&item.view))) {
      engine = static_cast<BrowserEngine*>(g_object_get_data(G_OBJECT(view), kEngineKey));
      g_object_unref(view);
    }
    const std::vector<BrowserEngine*>& others = item.watch->engines_;
    if (engine == nullptr && !others.empty()) engine = others.front();
    if (engine != nullptr) engine->FileDownload(news);
  }

  // The names that running downloads other than `item` will take in its folder.
  std::set<std::string> NamesInUse(const Item& item) const {
    std::set<std::string> names;
    for (const auto& other : items_)
      if (other.get() != &item && other->state == DownloadState::Receiving &&
          other->folder == item.folder)
        names.insert(NumberedName(other->name, other->number));
    return names;
  }

  // The data files of downloads still running, which WebKit may not have made yet.
  std::set<std::string> TempsInUse() const {
    std::set<std::string> temps;
    for (const auto& item : items_)
      if (!item->temp.empty()) temps.insert(item->temp);
    return temps;
  }

  Item* Find(int id) const {
    for (const auto& item : items_)
      if (item->id == id) return item.get();
    return nullptr;
  }

  void Forget(Item& item) {
    g_signal_handlers_disconnect_by_data(item.download, &item);
    g_weak_ref_clear(&item.view);
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](const auto& held) { return held.get() == &item; });
    if (it == items_.end()) return;
    std::unique_ptr<Item> gone = std::move(*it);
    items_.erase(it);
    g_object_unref(gone->download);
  }

  std::string folder_;
  std::list<std::unique_ptr<Item>> items_;
  std::vector<BrowserEngine*> engines_;  // attached, first attached first
  // One count for every context's downloads (private windows have a context of their own), so
  // that an id names one download of the session.
  static inline int last_id_ = 0;
  guint poll_ = 0;  // the progress timer, while downloads run
};

DownloadWatch* WatchOf(WebKitWebView* view) {
  return static_cast<DownloadWatch*>(
      g_object_get_data(G_OBJECT(webkit_web_view_get_context(view)), kWatchKey));
}

// An answer over HTTP that is not a success (an error page sent as an attachment, say) is never
// a file; other schemes have no status.
bool Succeeded(WebKitURIResponse* response) {
  const char* uri = webkit_uri_response_get_uri(response);
  const char* scheme = uri != nullptr ? g_uri_peek_scheme(uri) : nullptr;
  const bool http =
      scheme != nullptr && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
  const guint status = webkit_uri_response_get_status_code(response);
  return !http || (status >= 200 && status < 300);
}

gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  gboolean handled = FALSE;
  Guarded([&] {
    auto* answer = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(answer);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    char* disposition = nullptr;
    const bool attachment =
        headers != nullptr &&
        soup_message_headers_get_content_disposition(headers, &disposition, nullptr) &&
        g_ascii_strcasecmp(disposition, "attachment") == 0;
    g_free(disposition);
    const bool shown = webkit_response_policy_decision_is_mime_type_supported(answer);
    // What the engine can show and the server does not send as a file is shown.
    if (!attachment && shown) return;
    handled = TRUE;
    // WebKit turns the answer it has into the download: the file is asked for once.
    if (Succeeded(response))
      webkit_policy_decision_download(decision);
    else if (shown)
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
  });
  return handled;
}

}  // namespace

void WatchDownloads(WebKitWebContext* context, const std::string& folder) {
  auto* watch = new DownloadWatch(folder);
  g_object_set_data_full(G_OBJECT(context), kWatchKey, watch,
                         [](gpointer data) { delete static_cast<DownloadWatch*>(data); });
  g_signal_connect(context, "download-started", G_CALLBACK(&DownloadWatch::Started), watch);
  // Once a run: a later context (the private windows') must not take the partial file of a
  // download of this run that has stalled for a while.
  static bool stale_removed = false;
  if (!std::exchange(stale_removed, true)) Try([&] { RemoveStalePartialFiles(watch->Folder()); });
}

void AttachDownloads(WebKitWebView* view, BrowserEngine* engine) {
  auto* attached = static_cast<BrowserEngine*>(g_object_get_data(G_OBJECT(view), kEngineKey));
  DownloadWatch* watch = WatchOf(view);
  if (attached == nullptr && engine != nullptr)
    g_signal_connect(view, "decide-policy", G_CALLBACK(&DecidePolicy), nullptr);
  if (watch != nullptr && attached != nullptr) watch->Detach(attached);
  if (watch != nullptr && engine != nullptr) watch->Attach(engine);
  g_object_set_data(G_OBJECT(view), kEngineKey, engine);
}

int RunningDownloads(WebKitWebView* view) {
  const DownloadWatch* watch = WatchOf(view);
  return watch != nullptr ? watch->Running() : 0;
}

void CancelDownloads(WebKitWebView* view) {
  if (DownloadWatch* watch = WatchOf(view)) watch->CancelAll();
}

int RunningDownloadsEverywhere() {
  int running = 0;
  for (const DownloadWatch* watch : Watches()) running += watch->Running();
  return running;
}

void CancelDownloadsEverywhere() {
  // Copied: a context may go while WebKit gives up its downloads.
  const std::vector<DownloadWatch*> watches(Watches().begin(), Watches().end());
  for (DownloadWatch* watch : watches)
    if (Watches().contains(watch)) watch->CancelAll();
}

void CancelDownload(WebKitWebView* view, int id) {
  if (DownloadWatch* watch = WatchOf(view)) watch->Cancel(id);
}

}  // namespace nimbrel
