/*
 * Runs a libsoup server on a thread with its own GMainContext. One catch-all handler copies each
 * message with RequestOf and hands the copy to Respond, which logs it and looks up its route. The
 * constructor blocks on a promise until the thread is listening and knows its port, or rethrows
 * the thread's failure. loop_ points at the thread's stack-held Loop only while its main loop
 * runs, so the destructor can ask it to quit. The route table, the request log and loop_ are
 * shared by the test thread and the server thread under mutex_.
 */
#include "support/http_server.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <iterator>
#include <stdexcept>

namespace nimbrel::test {
namespace {

// Header names are lowered so that callers can look them up in lower case. Going through unsigned
// char keeps tolower defined for bytes above 127.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Copies everything a handler needs out of the libsoup message, so handlers and the log never hold
// libsoup objects.
HttpRequest RequestOf(SoupServerMessage* message) {
  HttpRequest request;
  request.method = soup_server_message_get_method(message);
  GUri* uri = soup_server_message_get_uri(message);
  request.path = g_uri_get_path(uri);
  const char* query = g_uri_get_query(uri);
  request.query = query != nullptr ? query : "";
  // Rebuilds the target as sent: path "/a.html" with query "q=1" gives "/a.html?q=1". An absent
  // query adds no '?'.
  request.target = request.path + (query != nullptr ? "?" + request.query : "");
  soup_message_headers_foreach(
      soup_server_message_get_request_headers(message),
      [](const char* name, const char* value, gpointer headers) {
        // A capture-less lambda converts to the C callback type; the header vector travels through
        // the user-data pointer.
        static_cast<decltype(HttpRequest::headers)*>(headers)->emplace_back(Lower(name), value);
      },
      &request.headers);
  // flatten returns a new reference, released below. An empty body may report null data, hence the
  // "" fallback.
  GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
  request.body.assign(data != nullptr ? data : "", size);
  g_bytes_unref(body);
  return request;
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return "";
}

// The server thread's main context, its loop, and the SoupServer listening on it.
struct HttpServer::Loop {
  // Members are initialized in declaration order, so the context exists before the loop that runs
  // it.
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  SoupServer* server = soup_server_new(nullptr, nullptr);

  // Released in reverse order of creation.
  ~Loop() {
    g_object_unref(server);
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  // A response that announces more than it sends: the server takes the connection from libsoup,
  // writes the head and the body it has, and closes it, as a server that dies mid-way does.
  static void SendCutOff(SoupServerMessage* message, const HttpResponse& response) {
    // Only the status number is taken from the response; the reason phrase is always "OK".
    // Content-Length carries announced_length. For example, with 1000 announced and a 10-byte
    // body, the client waits for 990 more bytes and then sees the connection close.
    std::string head = "HTTP/1.1 " + std::to_string(response.status) +
                       " OK\r\nContent-Type: " + response.content_type +
                       "\r\nContent-Length: " + std::to_string(response.announced_length) +
                       "\r\nCache-Control: no-store\r\nConnection: close\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    // After stealing, libsoup no longer writes this message. The stream is this code's to close
    // and unref.
    GIOStream* stream = soup_server_message_steal_connection(message);
    GOutputStream* out = g_io_stream_get_output_stream(stream);
    // Head first, then body; write errors are ignored, as a dying server's would be.
    for (const std::string* part : std::initializer_list<const std::string*>{&head, &response.body})
      g_output_stream_write_all(out, part->data(), part->size(), nullptr, nullptr, nullptr);
    g_io_stream_close(stream, nullptr, nullptr);
    g_object_unref(stream);
  }

  static void Handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                     gpointer self) {
    const HttpResponse response = static_cast<HttpServer*>(self)->Respond(RequestOf(message));
    // The default announced_length of 0 never exceeds the body, so ordinary responses go through
    // libsoup, which sets Content-Length from the body.
    if (response.announced_length > response.body.size()) {
      SendCutOff(message, response);
      return;
    }
    soup_server_message_set_status(message, static_cast<guint>(response.status), nullptr);
    // The data is copied because response is a local that dies when Handle returns.
    soup_server_message_set_response(message, response.content_type.c_str(), SOUP_MEMORY_COPY,
                                     response.body.data(), response.body.size());
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    // Every request reaches the log: no cached copies between tests' steps.
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    // Connection: close keeps to one response per connection.
    soup_message_headers_replace(headers, "Connection", "close");
    // Appended rather than replaced, so repeated headers such as several Set-Cookie lines all
    // reach the client.
    for (const auto& [name, value] : response.headers)
      soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
};

HttpServer::HttpServer() {
  std::promise<int> listening;
  std::future<int> port = listening.get_future();
  // listening is captured by reference. The thread touches it only up to set_value or
  // set_exception, and the constructor waits in port.get() until one of them has happened.
  thread_ = std::thread([this, &listening] {
    Loop loop;
    // Made thread-default before listening so that the server's sources attach to this context and
    // are dispatched by this thread's loop.
    g_main_context_push_thread_default(loop.context);
    // A null path registers the handler for every path; routing is done in Respond.
    soup_server_add_handler(loop.server, nullptr, &Loop::Handle, this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free port.
    if (!soup_server_listen_local(loop.server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      listening.set_exception(std::make_exception_ptr(
          std::runtime_error(std::string("cannot listen on 127.0.0.1: ") + error->message)));
      g_error_free(error);
      // Popped before returning, because the Loop destructor then drops the context.
      g_main_context_pop_thread_default(loop.context);
      return;
    }
    GSList* uris = soup_server_get_uris(loop.server);
    // The first URI's port, or 0 if libsoup reported none.
    const int bound = uris != nullptr ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    {
      std::lock_guard lock(mutex_);
      // Set before set_value, so once the constructor returns, the destructor finds the loop to
      // quit.
      loop_ = &loop;
    }
    listening.set_value(bound);
    g_main_loop_run(loop.loop);
    {
      std::lock_guard lock(mutex_);
      loop_ = nullptr;
    }
    // Closes the listener and every connection, idle ones included.
    soup_server_disconnect(loop.server);
    g_main_context_pop_thread_default(loop.context);
  });
  try {
    // get() rethrows the thread's exception. The thread must be joined first, since destroying a
    // joinable std::thread terminates the program.
    port_ = port.get();
  } catch (...) {
    thread_.join();
    throw;
  }
}

HttpServer::~HttpServer() {
  {
    std::lock_guard lock(mutex_);
    // The lock keeps loop_ from being cleared while the quit is being scheduled. The thread can
    // clear it only after its loop has stopped.
    if (loop_ != nullptr) {
      // Quits from inside the loop, so that a quit asked for before it runs is not lost.
      g_main_context_invoke(
          loop_->context,
          [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
          },
          loop_->loop);
    }
  }
  // Waits for the thread to disconnect the server and unwind its Loop.
  thread_.join();
}

void HttpServer::Route(const std::string& path, const std::string& content_type,
                       const std::string& body) {
  // content_type and body are captured by copy, so the caller's strings need not outlive the
  // route.
  Route(path, [content_type, body](const HttpRequest&) {
    HttpResponse response;
    response.content_type = content_type;
    response.body = body;
    return response;
  });
}

void HttpServer::Route(const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  // Assigning by path replaces any earlier route for it.
  routes_[path] = std::move(handler);
}

std::string HttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> targets;
  for (const auto& request : received_) targets.push_back(request.target);
  return targets;
}

std::vector<HttpRequest> HttpServer::ReceivedRequests() const {
  std::lock_guard lock(mutex_);
  return received_;
}

// Matches the path exactly; requests differing only in query all count.
std::vector<HttpRequest> HttpServer::ReceivedRequests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<HttpRequest> asked;
  std::copy_if(received_.begin(), received_.end(), std::back_inserter(asked),
               [&](const HttpRequest& r) { return r.path == path; });
  return asked;
}

int HttpServer::RequestCount(const std::string& path) const {
  return static_cast<int>(ReceivedRequests(path).size());
}

HttpResponse HttpServer::Respond(const HttpRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    // Logged before routing, so unrouted requests that get a 404 appear in the log too.
    received_.push_back(request);
    const auto route = routes_.find(request.path);
    // The handler is copied so that it runs outside the lock. A handler may then call Route or
    // Requests without deadlocking on the non-recursive mutex.
    if (route != routes_.end()) handler = route->second;
  }
  if (!handler) return {404, "text/plain", "not found: " + request.path, {}};
  try {
    return handler(request);
  } catch (const std::exception& e) {
    // A throwing handler becomes a 500 with its message instead of escaping into libsoup's C
    // callback.
    return {500, "text/plain", std::string("the page's handler failed: ") + e.what(), {}};
  }
}

}  // namespace nimbrel::test
