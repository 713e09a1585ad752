#include "browser/engine/webkit_downloads.h"

#include <libsoup/soup.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <list>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#include "browser/engine/direct_download.h"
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

// A GET over HTTP or HTTPS, which the browser fetches itself; anything else stays with WebKit.
bool IsPlainGet(WebKitURIRequest* request, const char* uri) {
  const char* method = request != nullptr ? webkit_uri_request_get_http_method(request) : nullptr;
  const char* scheme = uri != nullptr ? g_uri_peek_scheme(uri) : nullptr;
  const bool web =
      scheme != nullptr && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
  return web && (method == nullptr || g_ascii_strcasecmp(method, "GET") == 0);
}

std::string RefererOf(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* referer =
      headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  return referer != nullptr ? referer : "";
}

class DownloadWatch {
 public:
  DownloadWatch(WebKitWebContext* context, std::string folder)
      : context_(context), folder_(std::move(folder)) {
    g_signal_connect(context, "download-started", G_CALLBACK(&Started), this);
  }
  // The context has gone (this is its data): a download still running leaves no partial file.
  ~DownloadWatch() {
    if (poll_ != 0) g_source_remove(poll_);
    for (auto& item : items_) {
      if (item->download != nullptr)
        g_signal_handlers_disconnect_by_data(item->download, item.get());
      if (item->direct) {
        item->direct->Forget();
        item->direct->Cancel();
      }
      Try([&] { RemovePartial(*item); });
      g_weak_ref_clear(&item->view);
      if (item->download != nullptr) g_object_unref(item->download);
    }
    for (WebKitDownload* download : fallbacks_) g_object_unref(download);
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
      if (item->direct) item->direct->Cancel();
      if (item->download != nullptr)
        running.push_back(WEBKIT_DOWNLOAD(g_object_ref(item->download)));
    }
    for (WebKitDownload* download : running) {
      webkit_download_cancel(download);
      g_object_unref(download);
    }
    // Our threads stop at their next read, and WebKit's network process lets go of its files a
    // moment later; each end removes its own file.
    const gint64 deadline = g_get_monotonic_time() + kCancelWait;
    const guint tick = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (Running() > 0 && g_get_monotonic_time() < deadline)
      g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    for (auto& item : items_) Try([&] { RemovePartial(*item); });
  }

  // Fetches `uri` ourselves for `view`'s page: the server's file name `suggested` ("" if not
  // known yet), the page's address `referer` ("" for none).
  void StartDirect(WebKitWebView* view, const std::string& uri, const std::string& suggested,
                   const std::string& referer) {
    auto made = std::make_unique<Item>();
    Item& item = *made;
    item.watch = this;
    g_weak_ref_init(&item.view, view);
    item.id = ++last_id_;
    item.uri = uri;
    item.name = DownloadFileName(suggested, uri);
    item.named_by_server = !suggested.empty();
    item.folder = Folder();
    items_.push_back(std::move(made));
    try {
      item.temp = CreateTempFile(item.folder);
    } catch (const Failure& failure) {
      End(item, failure.what());
      return;
    }
    if (poll_ == 0) poll_ = g_timeout_add(kPollInterval, &Poll, this);
    // The request carries what WebKit's would: the view's identity and the site's cookies,
    // which only WebKit's network process knows.
    auto* wait = new CookieWait{WEBKIT_WEB_CONTEXT(g_object_ref(context_)), item.id, {}};
    wait->request.uri = uri;
    wait->request.user_agent = webkit_settings_get_user_agent(webkit_web_view_get_settings(view));
    wait->request.referer = referer;
    webkit_cookie_manager_get_cookies(webkit_website_data_manager_get_cookie_manager(
                                          webkit_web_view_get_website_data_manager(view)),
                                      uri.c_str(), nullptr, &GotCookies, wait);
  }

 private:
  struct Item {
    DownloadWatch* watch;
    WebKitDownload* download = nullptr;      // WebKit's; none when fetched by us
    std::shared_ptr<DirectDownload> direct;  // ours, once its request is on its way
    GWeakRef view;                           // the page's view, while it lives
    int id;
    std::string uri;
    std::string folder;
    std::string name;              // the safe name before the free-name rule
    bool named_by_server = false;  // `name` is the server's, not the address's
    int number = 0;                // the free-name rule's choice when it started
    std::string temp;              // our file for the data, "" until it is made
    std::int64_t total = -1;
    std::int64_t told_received = 0;
    bool take_over = false;   // WebKit's, to be fetched by us once its name is known
    std::string referer;      // for take_over
    bool started = false;     // its Started news is told: its name is decided
    bool cancelled = false;   // by CancelAll
    bool over = false;        // finished or failed
    bool called_off = false;  // by WebKit before it was named: it ends without a word
    std::string failure;      // why it failed, once it has
  };

  struct CookieWait {
    WebKitWebContext* context;  // held: the watch is its data
    int id;
    DirectRequest request;
  };

  static void Started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    Guarded([&] {
      auto& watch = *static_cast<DownloadWatch*>(self);
      WebKitWebView* view = webkit_download_get_web_view(download);
      WebKitURIRequest* request = webkit_download_get_request(download);
      const std::string uri = UriOf(download);
      const bool ours = watch.fallbacks_.erase(download) > 0;
      if (ours) g_object_unref(download);
      auto item = std::make_unique<Item>();
      // A download WebKit starts itself (the context menu's download items, a link with a
      // download attribute) is fetched by us like a page's once WebKit has its name.
      if (!ours && view != nullptr && IsPlainGet(request, uri.c_str())) {
        item->take_over = true;
        item->referer = RefererOf(request);
      }
      item->watch = &watch;
      item->download = WEBKIT_DOWNLOAD(g_object_ref(download));
      g_weak_ref_init(&item->view, view);
      item->id = ++watch.last_id_;
      item->uri = uri;
      // Named by its address until the server's answer tells more.
      item->name = DownloadFileName("", uri);
      Item* raw = item.get();
      watch.items_.push_back(std::move(item));
      g_signal_connect(download, "decide-destination", G_CALLBACK(&DecideDestination), raw);
      g_signal_connect(download, "failed", G_CALLBACK(&Failed), raw);
      g_signal_connect(download, "finished", G_CALLBACK(&Finished), raw);
      if (watch.poll_ == 0) watch.poll_ = g_timeout_add(kPollInterval, &Poll, &watch);
    });
  }

  static void GotCookies(GObject* manager, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<CookieWait> wait(static_cast<CookieWait*>(data));
    GList* cookies =
        webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, nullptr);
    GSList* list = nullptr;
    for (GList* node = cookies; node != nullptr; node = node->next)
      list = g_slist_prepend(list, node->data);
    list = g_slist_reverse(list);
    if (list != nullptr) {
      gchar* header = soup_cookies_to_cookie_header(list);
      wait->request.cookies = header != nullptr ? header : "";
      g_free(header);
      g_slist_free(list);
    }
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    Guarded([&] {
      auto* watch =
          static_cast<DownloadWatch*>(g_object_get_data(G_OBJECT(wait->context), kWatchKey));
      Item* item = watch != nullptr ? watch->Find(wait->id) : nullptr;
      if (item == nullptr || item->over) return;
      if (item->cancelled) {
        watch->End(*item, "cancelled");
        return;
      }
      const int id = item->id;
      try {
        item->direct = DirectDownload::Start(std::move(wait->request), item->temp,
                                             [watch, id] { watch->DirectEnded(id); });
      } catch (const std::system_error& error) {
        watch->End(*item, std::string("cannot start the download: ") + error.what());
      }
    });
    g_object_unref(wait->context);
  }

  static gboolean DecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
    Guarded([&] {
      Item& item = *static_cast<Item*>(data);
      DownloadWatch& watch = *item.watch;
      if (item.take_over && !item.cancelled) {
        webkit_download_cancel(download);
        auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&item.view));
        const std::string uri = item.uri, referer = item.referer;
        watch.Forget(item);
        if (view == nullptr) return;
        watch.StartDirect(view, uri, suggested != nullptr ? suggested : "", referer);
        g_object_unref(view);
        return;
      }
      item.folder = watch.Folder();
      item.name = DownloadFileName(suggested != nullptr ? suggested : "", item.uri);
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
      item.started = true;
      Tell(item, DownloadNews::Stage::Started);
    });
    return TRUE;
  }

  // Progress is looked at on a timer rather than at each piece of data (WebKit's come in
  // 8 KiB pieces, many thousands a second on a fast line), which would keep the UI busy for
  // nothing. Our own downloads are started here too, once the server has answered.
  static gboolean Poll(gpointer self) {
    auto& watch = *static_cast<DownloadWatch*>(self);
    Guarded([&] {
      std::vector<int> ids;
      for (const auto& item : watch.items_)
        if (!item->over && (item->started || item->direct)) ids.push_back(item->id);
      // A handler may end downloads: each is looked up again before it is told.
      for (const int id : ids) {
        Item* item = watch.Find(id);
        if (item == nullptr) continue;
        if (!item->started) {
          if (item->direct->state() == DirectDownload::State::Receiving) watch.Name(*item);
        } else {
          TellProgress(*item);
        }
      }
    });
    if (watch.Running() > 0) return G_SOURCE_CONTINUE;
    watch.poll_ = 0;
    return G_SOURCE_REMOVE;
  }

  static std::int64_t Received(const Item& item) {
    if (item.download != nullptr)
      return static_cast<std::int64_t>(webkit_download_get_received_data_length(item.download));
    return item.direct ? item.direct->received() : 0;
  }

  static void TellProgress(Item& item) {
    const std::int64_t received = Received(item);
    if (received == item.told_received) return;
    item.told_received = received;
    Tell(item, DownloadNews::Stage::Progress);
  }

  // Our download's answer has come: its name is decided and the window told.
  void Name(Item& item) {
    const std::string server_name = item.direct ? item.direct->server_name() : std::string();
    if (!item.named_by_server && !server_name.empty())
      item.name = DownloadFileName(server_name, item.uri);
    if (item.direct) item.total = item.direct->total();
    item.number = FreeNameNumber(item.folder, item.name, NamesInUse(item));
    item.started = true;
    Tell(item, DownloadNews::Stage::Started);
  }

  static void Failed(WebKitDownload*, GError* error, gpointer data) {
    Guarded([&] {
      Item& item = *static_cast<Item*>(data);
      // WebKit itself calls off a download it has not yet named, for one when a link's download
      // attribute leads to another site: it loads the address as a page instead, and what the
      // server sends comes as a download of its own. The user never heard of the first.
      item.called_off =
          !item.started && !item.cancelled &&
          g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
      if (item.failure.empty())
        item.failure = item.cancelled || g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                                         WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)
                           ? "cancelled"
                           : Text(error);
    });
  }

  static void Finished(WebKitDownload*, gpointer data) {
    Guarded([&] {
      Item& item = *static_cast<Item*>(data);
      if (item.called_off) {
        item.over = true;
        Try([&] { RemovePartial(item); });
        item.watch->Forget(item);
        return;
      }
      if (item.failure.empty()) item.failure = Incomplete(item);
      item.watch->End(item, item.failure);
    });
  }

  // Our thread for `id` is done.
  void DirectEnded(int id) {
    Item* item = Find(id);
    if (item == nullptr || item->over) return;
    using State = DirectDownload::State;
    const State state = item->direct->state();
    if (state == State::Refused && !item->cancelled) {
      FallBack(*item);
      return;
    }
    End(*item, item->cancelled || state == State::Cancelled ? "cancelled"
               : state == State::Complete                   ? ""
                                                            : item->direct->failure());
  }

  // Our download was refused before any data (credentials WebKit holds, a proxy it knows, a
  // connection only it can make): WebKit's download of the address takes over, as before.
  void FallBack(Item& item) {
    const std::string uri = item.uri;
    auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&item.view));
    Try([&] { RemovePartial(item); });
    Forget(item);
    WebKitDownload* download = view != nullptr
                                   ? webkit_web_view_download_uri(view, uri.c_str())
                                   : webkit_web_context_download_uri(context_, uri.c_str());
    if (download != nullptr) fallbacks_.insert(download);
    if (view != nullptr) g_object_unref(view);
  }

  // The download is over, whole when `failure` is empty: the file takes its name, or goes.
  void End(Item& item, std::string failure) {
    item.over = true;
    if (item.download == nullptr && !item.started) Name(item);
    std::string name = NumberedName(item.name, item.number);
    if (failure.empty()) {
      try {
        name = CommitFile(item.temp, item.folder, item.name, item.number);
      } catch (const Failure& error) {
        failure = error.what();
      }
    }
    item.failure = failure;
    if (!failure.empty()) Try([&] { RemovePartial(item); });
    Tell(item, failure.empty() ? DownloadNews::Stage::Finished : DownloadNews::Stage::Failed, name);
    Forget(item);
  }

  // Why a download WebKit calls finished is not whole, or "".
  static std::string Incomplete(const Item& item) {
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
    news.received = Received(item);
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
      if (other.get() != &item && !other->over && other->started && other->folder == item.folder)
        names.insert(NumberedName(other->name, other->number));
    return names;
  }

  Item* Find(int id) const {
    for (const auto& item : items_)
      if (item->id == id) return item.get();
    return nullptr;
  }

  void Forget(Item& item) {
    if (item.download != nullptr) g_signal_handlers_disconnect_by_data(item.download, &item);
    if (item.direct) item.direct->Forget();
    g_weak_ref_clear(&item.view);
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](const auto& held) { return held.get() == &item; });
    if (it == items_.end()) return;
    std::unique_ptr<Item> gone = std::move(*it);
    items_.erase(it);
    if (gone->download != nullptr) g_object_unref(gone->download);
  }

  WebKitWebContext* context_;  // whose data this is
  std::string folder_;
  std::list<std::unique_ptr<Item>> items_;
  // WebKit's downloads started for ours that were refused, until WebKit tells of their start.
  std::set<WebKitDownload*> fallbacks_;
  int last_id_ = 0;
  guint poll_ = 0;  // the progress timer, while downloads run
};

DownloadWatch* WatchOf(WebKitWebView* view) {
  return static_cast<DownloadWatch*>(
      g_object_get_data(G_OBJECT(webkit_web_view_get_context(view)), kWatchKey));
}

gboolean DecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                      WebKitPolicyDecisionType type, gpointer) {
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
    handled = TRUE;
    WebKitURIRequest* request = webkit_response_policy_decision_get_request(answer);
    const char* uri = webkit_uri_response_get_uri(response);
    DownloadWatch* watch = WatchOf(view);
    if (watch == nullptr || !IsPlainGet(request, uri)) {
      webkit_policy_decision_download(decision);
      return;
    }
    // WebKit's answer is dropped and the file fetched again by us, at full speed.
    const char* suggested = webkit_uri_response_get_suggested_filename(response);
    const std::string address = uri;
    webkit_policy_decision_ignore(decision);
    watch->StartDirect(view, address, suggested != nullptr ? suggested : "", RefererOf(request));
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
