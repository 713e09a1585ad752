#include "browser/engine/webkit_downloads.h"

#include <libsoup/soup.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <list>
#include <memory>
#include <set>
#include <vector>

#include "browser/engine/downloads.h"
#include "platform/failure.h"

namespace nimbrel {
namespace {

// Object data: the engine of a view, and the watch of a context.
constexpr const char* kEngineKey = "nimbrel-engine";
constexpr const char* kWatchKey = "nimbrel-downloads";

// How often the progress of running downloads is told (ms).
constexpr guint kPollInterval = 200;
// How long cancelling waits for WebKit to give up the files (µs).
constexpr gint64 kCancelWait = 2 * G_USEC_PER_SEC;

std::string Text(const GError* error) {
  return error != nullptr && error->message != nullptr ? error->message : "unknown error";
}

std::string UriOf(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

class DownloadWatch {
 public:
  DownloadWatch(WebKitWebContext* context, std::string folder) : folder_(std::move(folder)) {
    g_signal_connect(context, "download-started", G_CALLBACK(&Started), this);
  }
  // The context has gone (this is its data): a download still running leaves no partial file.
  ~DownloadWatch() {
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

  int Running() const {
    return static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [](const auto& item) { return !item->over; }));
  }

  void CancelAll() {
    std::vector<WebKitDownload*> running;
    for (auto& item : items_) {
      if (item->over || item->cancelled) continue;
      item->cancelled = true;
      running.push_back(WEBKIT_DOWNLOAD(g_object_ref(item->download)));
    }
    for (WebKitDownload* download : running) {
      webkit_download_cancel(download);
      g_object_unref(download);
    }
    // WebKit's network process lets go of the files a moment later; each finish removes its own.
    const gint64 deadline = g_get_monotonic_time() + kCancelWait;
    const guint tick = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (Running() > 0 && g_get_monotonic_time() < deadline)
      g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    for (auto& item : items_) Try([&] { RemovePartial(*item); });
  }

 private:
  struct Item {
    DownloadWatch* watch;
    WebKitDownload* download;
    GWeakRef view;  // the page's view, while it lives
    int id;
    std::string folder;
    std::string name;  // the safe name before the free-name rule
    int number = 0;    // the free-name rule's choice when it started
    std::string temp;  // our file for the data, "" until the destination is decided
    std::int64_t total = -1;
    std::int64_t told_received = 0;
    bool cancelled = false;  // by CancelAll
    bool over = false;       // finished or failed
    std::string failure;     // why it failed, once it has
  };

  static void Started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    Guarded([&] {
      auto& watch = *static_cast<DownloadWatch*>(self);
      auto item = std::make_unique<Item>();
      item->watch = &watch;
      item->download = WEBKIT_DOWNLOAD(g_object_ref(download));
      g_weak_ref_init(&item->view, webkit_download_get_web_view(download));
      item->id = ++watch.last_id_;
      // Named by its address until the server's answer tells more.
      item->name = DownloadFileName("", UriOf(download));
      Item* raw = item.get();
      watch.items_.push_back(std::move(item));
      g_signal_connect(download, "decide-destination", G_CALLBACK(&DecideDestination), raw);
      g_signal_connect(download, "failed", G_CALLBACK(&Failed), raw);
      g_signal_connect(download, "finished", G_CALLBACK(&Finished), raw);
      if (watch.poll_ == 0) watch.poll_ = g_timeout_add(kPollInterval, &Poll, &watch);
    });
  }

  static gboolean DecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
    Guarded([&] {
      Item& item = *static_cast<Item*>(data);
      DownloadWatch& watch = *item.watch;
      item.folder = watch.Folder();
      item.name = DownloadFileName(suggested != nullptr ? suggested : "", UriOf(download));
      if (WebKitURIResponse* response = webkit_download_get_response(download)) {
        const guint64 length = webkit_uri_response_get_content_length(response);
        if (length > 0) item.total = static_cast<std::int64_t>(length);
      }
      try {
        item.number = FreeNameNumber(item.folder, item.name, watch.NamesInUse(item));
        item.temp = CreateTempFile(item.folder);
      } catch (const Failure& failure) {
        item.failure = failure.what();
        webkit_download_cancel(download);
        return;
      }
      gchar* destination = g_filename_to_uri(item.temp.c_str(), nullptr, nullptr);
      // The file is our own empty one, made so that no other download can take its name.
      webkit_download_set_allow_overwrite(download, TRUE);
      webkit_download_set_destination(download, destination);
      g_free(destination);
      Tell(item, DownloadNews::Stage::Started);
    });
    return TRUE;
  }

  // Progress is looked at on a timer rather than at each of WebKit's data chunks (8 KiB
  // each, many thousands a second on a fast line), which would keep the UI busy for nothing.
  static gboolean Poll(gpointer self) {
    auto& watch = *static_cast<DownloadWatch*>(self);
    Guarded([&] {
      std::vector<int> ids;
      for (const auto& item : watch.items_)
        if (!item->over && !item->temp.empty()) ids.push_back(item->id);
      // A handler may end downloads: each is looked up again before it is told.
      for (const int id : ids)
        if (Item* item = watch.Find(id)) TellProgress(*item);
    });
    if (watch.Running() > 0) return G_SOURCE_CONTINUE;
    watch.poll_ = 0;
    return G_SOURCE_REMOVE;
  }

  static void TellProgress(Item& item) {
    const auto received =
        static_cast<std::int64_t>(webkit_download_get_received_data_length(item.download));
    if (received == item.told_received) return;
    item.told_received = received;
    Tell(item, DownloadNews::Stage::Progress);
  }

  static void Failed(WebKitDownload*, GError* error, gpointer data) {
    Guarded([&] {
      Item& item = *static_cast<Item*>(data);
      if (item.failure.empty())
        item.failure = item.cancelled || g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                                         WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)
                           ? "cancelled"
                           : Text(error);
    });
  }

  static void Finished(WebKitDownload* download, gpointer data) {
    Guarded([&] {
      Item& item = *static_cast<Item*>(data);
      item.over = true;
      std::string name = NumberedName(item.name, item.number);
      if (item.failure.empty()) item.failure = Incomplete(item);
      if (item.failure.empty()) {
        try {
          name = CommitFile(item.temp, item.folder, item.name, item.number);
        } catch (const Failure& failure) {
          item.failure = failure.what();
        }
      }
      if (!item.failure.empty()) Try([&] { RemovePartial(item); });
      Tell(item, item.failure.empty() ? DownloadNews::Stage::Finished : DownloadNews::Stage::Failed,
           name);
      item.watch->Forget(item, download);
    });
  }

  // Why a download WebKit calls finished is not whole, or "".
  static std::string Incomplete(const Item& item) {
    const auto received =
        static_cast<std::int64_t>(webkit_download_get_received_data_length(item.download));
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
    if (item.temp.empty() || stat(item.temp.c_str(), &info) != 0) return "the data was not saved";
    if (info.st_size < received) return "the data was not saved whole";
    return "";
  }

  static void RemovePartial(const Item& item) {
    if (item.temp.empty()) return;
    RemoveFile(item.temp);
    // WebKit may keep the data beside the destination until it is complete.
    RemoveFile(item.temp + ".wkdownload");
  }

  static void Tell(const Item& item, DownloadNews::Stage stage, const std::string& name = "") {
    DownloadNews news;
    news.stage = stage;
    news.id = item.id;
    news.name = name.empty() ? NumberedName(item.name, item.number) : name;
    news.folder = item.folder;
    news.received =
        static_cast<std::int64_t>(webkit_download_get_received_data_length(item.download));
    news.total = item.total;
    news.reason = item.failure;
    BrowserEngine* engine = nullptr;
    if (gpointer view = g_weak_ref_get(const_cast<GWeakRef*>(&item.view))) {
      engine = static_cast<BrowserEngine*>(g_object_get_data(G_OBJECT(view), kEngineKey));
      g_object_unref(view);
    }
    if (engine != nullptr) engine->FileDownload(news);
  }

  std::string Folder() const {
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    const std::string wanted = !folder_.empty() ? folder_ : special != nullptr ? special : "";
    return DownloadFolder(wanted, g_get_home_dir());
  }

  // The names that running downloads other than `item` will take in its folder.
  std::set<std::string> NamesInUse(const Item& item) const {
    std::set<std::string> names;
    for (const auto& other : items_)
      if (other.get() != &item && !other->over && !other->temp.empty() &&
          other->folder == item.folder)
        names.insert(NumberedName(other->name, other->number));
    return names;
  }

  Item* Find(int id) const {
    for (const auto& item : items_)
      if (item->id == id) return item.get();
    return nullptr;
  }

  void Forget(Item& item, WebKitDownload* download) {
    g_signal_handlers_disconnect_by_data(download, &item);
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
  int last_id_ = 0;
  guint poll_ = 0;  // the progress timer, while downloads run
};

DownloadWatch* WatchOf(WebKitWebView* view) {
  return static_cast<DownloadWatch*>(
      g_object_get_data(G_OBJECT(webkit_web_view_get_context(view)), kWatchKey));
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
    // What the engine can show and the server does not send as a file is shown.
    if (!attachment && webkit_response_policy_decision_is_mime_type_supported(answer)) return;
    webkit_policy_decision_download(decision);
    handled = TRUE;
  });
  return handled;
}

}  // namespace

void WatchDownloads(WebKitWebContext* context, const std::string& folder) {
  g_object_set_data_full(G_OBJECT(context), kWatchKey, new DownloadWatch(context, folder),
                         [](gpointer watch) { delete static_cast<DownloadWatch*>(watch); });
}

void AttachDownloads(WebKitWebView* view, BrowserEngine* engine) {
  if (g_object_get_data(G_OBJECT(view), kEngineKey) == nullptr && engine != nullptr)
    g_signal_connect(view, "decide-policy", G_CALLBACK(&DecidePolicy), nullptr);
  g_object_set_data(G_OBJECT(view), kEngineKey, engine);
}

int RunningDownloads(WebKitWebView* view) {
  const DownloadWatch* watch = WatchOf(view);
  return watch != nullptr ? watch->Running() : 0;
}

void CancelDownloads(WebKitWebView* view) {
  if (DownloadWatch* watch = WatchOf(view)) watch->CancelAll();
}

}  // namespace nimbrel
