// The tests' loopback HTTP server, checked with a plain socket client.
#include "support/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

namespace nimbrel::test {
namespace {

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends `request` and reads the whole answer (the server closes after one).
std::string Exchange(int port, const std::string& request) {
  const int fd = Connect(port);
  if (fd < 0) return "";
  // MSG_NOSIGNAL stops a peer that has already closed from raising SIGPIPE and ending the test
  // process. The send result is not checked, so a failed send shows up only as an empty or short
  // answer.
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char chunk[4096];
  pollfd watched{fd, POLLIN, 0};
  // Reads until the server closes (recv gives 0), recv fails, or 10 s pass with no data. The
  // timeout keeps a server that never closes from hanging the test.
  while (poll(&watched, 1, 10000) > 0) {
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    answer.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return answer;
}

TEST(HttpServerTest, ServesRoutesAndLogsRequests) {
  HttpServer server;
  server.Route("/a.html", "text/html", "<p>a</p>");
  server.Route("/echo", [](const HttpRequest& r) {
    HttpResponse response;
    response.content_type = "text/plain";
    response.body =
        r.method + " " + r.path + " " + r.query + " " + r.Header("x-test") + " " + r.body;
    response.headers.emplace_back("Set-Cookie", "k=v");
    return response;
  });
  EXPECT_EQ(server.Url("/a.html"), "http://127.0.0.1:" + std::to_string(server.port()) + "/a.html");

  // Each case checks only the status line at the start and the last bytes of the answer, so header
  // order and extra headers do not matter. In the echo case the query comes apart from the path,
  // and the header value "  hello " comes back trimmed as "hello".
  const struct {
    std::string request;
    std::string status_line;
    std::string ending;
  } cases[] = {
      {"GET /a.html HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK", "\r\n\r\n<p>a</p>"},
      {"GET /a.html?v=2 HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK", "<p>a</p>"},
      {"GET /missing HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 404 Not Found", "not found: /missing"},
      {"POST /echo?q=1 HTTP/1.1\r\nHost: x\r\nX-Test:  hello \r\nContent-Length: 4\r\n\r\n"
       "body",
       "HTTP/1.1 200 OK", "POST /echo q=1 hello body"},
  };
  for (const auto& c : cases) {
    const std::string answer = Exchange(server.port(), c.request);
    EXPECT_EQ(answer.rfind(c.status_line + "\r\n", 0), 0u) << answer;
    ASSERT_GE(answer.size(), c.ending.size()) << answer;
    EXPECT_EQ(answer.substr(answer.size() - c.ending.size()), c.ending) << answer;
  }
  // A header added by a handler must arrive as a line of its own among the response headers.
  EXPECT_NE(Exchange(server.port(), "GET /echo HTTP/1.1\r\nHost: x\r\n\r\n")
                .find("\r\nSet-Cookie: k=v\r\n"),
            std::string::npos);

  // Requests keeps each target with its query, in order of arrival, 404s included. RequestCount
  // matches on the path alone, so "/a.html" and "/a.html?v=2" count as 2.
  EXPECT_EQ(server.Requests(),
            (std::vector<std::string>{"/a.html", "/a.html?v=2", "/missing", "/echo?q=1", "/echo"}));
  EXPECT_EQ(server.RequestCount("/a.html"), 2);
  EXPECT_EQ(server.RequestCount("/echo"), 2);
  EXPECT_EQ(server.RequestCount("/other"), 0);
  // Index 3 is the POST. Its "Content-Length" header is found under the lower-case name.
  EXPECT_EQ(server.ReceivedRequests()[3].Header("content-length"), "4");
}

TEST(HttpServerTest, StopsAtOnceWithAnIdleClientConnected) {
  auto server = std::make_unique<HttpServer>();
  const int port = server->port();
  const int idle = Connect(port);
  ASSERT_GE(idle, 0);
  const auto start = std::chrono::steady_clock::now();
  // Destroying the server must not wait for the idle client to send a request; the 2 s bound
  // checks that.
  server.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // The idle client sees its connection closed (or reset, if it was never accepted), and
  // nothing listens any more.
  pollfd watched{idle, POLLIN, 0};
  // A result of 1 means the socket is readable: an end of stream or a reset, for which recv gives
  // 0 or -1.
  ASSERT_EQ(poll(&watched, 1, 2000), 1);
  char byte;
  EXPECT_LE(recv(idle, &byte, 1, 0), 0);
  close(idle);
  EXPECT_EQ(Connect(port), -1);
}

}  // namespace
}  // namespace nimbrel::test
