#include "support/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace nimbrel::test {
namespace {

using Clock = std::chrono::steady_clock;
// A client that sends nothing for this long is dropped, so the server never waits for ever.
constexpr auto kIdleLimit = std::chrono::seconds(10);
constexpr std::size_t kMaxRequestBytes = 1 << 20;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string TrimSpaces(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

void SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the client left, or the send timeout passed
    sent += static_cast<std::size_t>(n);
  }
}

// Parses the head and body in `buffer`; false while the request is incomplete.
bool ParseRequest(const std::string& buffer, HttpRequest& request) {
  const auto head_end = buffer.find("\r\n\r\n");
  if (head_end == std::string::npos) return false;
  std::size_t line_end = buffer.find("\r\n");
  const std::string request_line = buffer.substr(0, line_end);
  const auto space1 = request_line.find(' ');
  const auto space2 = request_line.find(' ', space1 + 1);
  request.method = request_line.substr(0, space1);
  request.target =
      space1 == std::string::npos ? "" : request_line.substr(space1 + 1, space2 - space1 - 1);
  const auto question = request.target.find('?');
  request.path = request.target.substr(0, question);
  request.query = question == std::string::npos ? "" : request.target.substr(question + 1);

  request.headers.clear();
  std::size_t content_length = 0;
  while (line_end < head_end) {
    const std::size_t start = line_end + 2;
    line_end = buffer.find("\r\n", start);
    const std::string line = buffer.substr(start, line_end - start);
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = Lower(line.substr(0, colon));
    std::string value = TrimSpaces(line.substr(colon + 1));
    if (name == "content-length") content_length = std::strtoul(value.c_str(), nullptr, 10);
    request.headers.emplace_back(std::move(name), std::move(value));
  }
  const std::size_t body_start = head_end + 4;
  if (buffer.size() - body_start < content_length) return false;
  request.body = buffer.substr(body_start, content_length);
  return true;
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return "";
}

struct HttpServer::Connection {
  int fd;
  std::string buffer;
  Clock::time_point deadline;
};

HttpServer::HttpServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe2(wake_, O_CLOEXEC) != 0) {
    const std::string reason = std::strerror(errno);
    close(listener_);
    throw std::runtime_error("cannot listen on 127.0.0.1: " + reason);
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

HttpServer::~HttpServer() {
  stopping_ = true;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = write(wake_[1], &byte, 1);
  thread_.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

void HttpServer::Route(const std::string& path, const std::string& content_type,
                       const std::string& body) {
  Route(path, [content_type, body](const HttpRequest&) {
    HttpResponse response;
    response.content_type = content_type;
    response.body = body;
    return response;
  });
}

void HttpServer::Route(const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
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

int HttpServer::RequestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(received_.begin(), received_.end(),
                                        [&](const HttpRequest& r) { return r.path == path; }));
}

void HttpServer::Serve() {
  std::vector<Connection> connections;
  while (!stopping_) {
    std::vector<pollfd> watched = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const auto& c : connections) watched.push_back({c.fd, POLLIN, 0});
    if (poll(watched.data(), watched.size(), 1000) < 0 && errno != EINTR) break;
    if (stopping_) break;

    if (watched[1].revents & POLLIN) {
      // The listener does not block: accept4 fails once nobody else is waiting.
      while (true) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) break;
        // Responses are sent blocking, but never for longer than this.
        const timeval send_limit{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
        connections.push_back({fd, "", Clock::now() + kIdleLimit});
      }
    }

    const auto now = Clock::now();
    std::vector<Connection> open;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      Connection& c = connections[i];
      const bool readable = i + 2 < watched.size() && watched[i + 2].fd == c.fd &&
                            (watched[i + 2].revents & (POLLIN | POLLHUP | POLLERR));
      bool done = false;
      if (readable) done = ServeConnection(c);
      if (!done && now > c.deadline) done = true;
      if (done)
        close(c.fd);
      else
        open.push_back(std::move(c));
    }
    connections = std::move(open);
  }
  for (const auto& c : connections) close(c.fd);
}

bool HttpServer::ServeConnection(Connection& connection) {
  char chunk[16384];
  const ssize_t n = recv(connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
  if (n == 0) return true;  // closed by the client before a whole request
  connection.buffer.append(chunk, static_cast<std::size_t>(n));
  if (connection.buffer.size() > kMaxRequestBytes) return true;

  HttpRequest request;
  if (!ParseRequest(connection.buffer, request)) return false;
  {
    std::lock_guard lock(mutex_);
    received_.push_back(request);
  }
  const HttpResponse response = Respond(request);
  std::string bytes = "HTTP/1.1 " + std::to_string(response.status) + " " +
                      Reason(response.status) + "\r\nContent-Type: " + response.content_type +
                      "\r\nContent-Length: " +
                      std::to_string(std::max(response.announced_length, response.body.size())) +
                      // Every request reaches the log: no cached copies between tests' steps.
                      "\r\nCache-Control: no-store\r\nConnection: close\r\n";
  for (const auto& [name, value] : response.headers) bytes += name + ": " + value + "\r\n";
  bytes += "\r\n";
  if (request.method != "HEAD") bytes += response.body;
  SendAll(connection.fd, bytes);
  shutdown(connection.fd, SHUT_WR);
  return true;
}

HttpResponse HttpServer::Respond(const HttpRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    const auto route = routes_.find(request.path);
    if (route != routes_.end()) handler = route->second;
  }
  if (!handler) return {404, "text/plain", "not found: " + request.path, {}};
  try {
    return handler(request);
  } catch (const std::exception& e) {
    return {500, "text/plain", std::string("the page's handler failed: ") + e.what(), {}};
  }
}

}  // namespace nimbrel::test
