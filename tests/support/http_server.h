// A small HTTP/1.1 server on 127.0.0.1 for tests: fixed pages or pages made by a function,
// 404 for anything else, and a log of what was asked. It runs on a thread and main context of
// its own from the constructor to the destructor, one response per connection.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace nimbrel::test {

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // as sent: "/a.html?q=1"
  std::string path;    // the target without its query: "/a.html"
  std::string query;   // after '?', without it: "q=1"
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  // The value of a header ("" when absent); `name` in lower case.
  std::string Header(const std::string& name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/html";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // extra ones, e.g. Set-Cookie
  // The Content-Length announced; 0: the body's size. When it is larger, the server sends the
  // body and then closes the connection: a response cut off mid-way.
  std::size_t announced_length = 0;
};

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  // Listens on an ephemeral port of 127.0.0.1; throws std::runtime_error if it cannot.
  HttpServer();
  // Stops and joins the server thread; open connections are closed.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Serves `body` at `path` (without query; any query matches). A later route replaces one.
  void Route(const std::string& path, const std::string& content_type, const std::string& body);
  // Serves what `handler` makes for each request of `path`; it runs on the server thread.
  void Route(const std::string& path, Handler handler);

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;

  // The targets of all requests so far, in order of arrival (favicon requests included).
  std::vector<std::string> Requests() const;
  // The requests so far with their headers and bodies.
  std::vector<HttpRequest> ReceivedRequests() const;
  // Those that asked for `path` (the query does not count).
  std::vector<HttpRequest> ReceivedRequests(const std::string& path) const;
  // How many requests asked for `path` (the query does not count).
  int RequestCount(const std::string& path) const;

 private:
  struct Loop;  // what lives on the server's thread
  // Logs the request and makes its response; runs on the server thread.
  HttpResponse Respond(const HttpRequest& request);

  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Handler> routes_;
  std::vector<HttpRequest> received_;
  Loop* loop_ = nullptr;  // set while the thread runs
  std::thread thread_;
};

}  // namespace nimbrel::test
