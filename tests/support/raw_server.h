// A server of hand-written answers on 127.0.0.1, for what a well-behaved server would not send:
// a body cut before its last chunk, a byte now and then, an answer that never ends. Each
// connection's request is read, then `answer` writes to it on the server's thread, one
// connection at a time; it may wait with `pause`, which returns false once the server is
// stopping. Connections stay open until the server goes.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"

namespace nimbrel::test {

class RawServer {
 public:
  using Pause = std::function<bool(std::chrono::milliseconds)>;
  using Answer = std::function<void(int fd, const Pause& pause)>;

  explicit RawServer(Answer answer) : answer_(std::move(answer)) {
    listener_ = ListenOnLoopback(8, port_);
    if (pipe(stop_) != 0) throw std::runtime_error("cannot make a pipe");
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawServer() {
    [[maybe_unused]] const ssize_t ignored = write(stop_[1], "x", 1);
    thread_.join();
    close(listener_);
    close(stop_[0]);
    close(stop_[1]);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // How many connections have been answered or are being answered.
  int Connections() const { return connections_; }

  // Writes all of `text`; false when the peer has gone.
  static bool Send(int fd, const std::string& text) {
    return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }

 private:
  bool Stopping(std::chrono::milliseconds wait) const {
    pollfd stop{stop_[0], POLLIN, 0};
    return poll(&stop, 1, static_cast<int>(wait.count())) != 0;
  }

  void Serve() {
    std::vector<int> answered;
    const Pause pause = [this](std::chrono::milliseconds wait) { return !Stopping(wait); };
    pollfd watched[] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    while (poll(watched, 2, 60000) > 0 && !(watched[1].revents & POLLIN)) {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      answered.push_back(fd);
      ++connections_;
      // The request's head; its contents do not matter here.
      std::string request;
      char piece[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = recv(fd, piece, sizeof piece, 0);
        if (got <= 0) break;
        request.append(piece, static_cast<std::size_t>(got));
      }
      answer_(fd, pause);
    }
    for (const int fd : answered) close(fd);
  }

  Answer answer_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> connections_ = 0;
  std::thread thread_;
};

// Answers with the head of trickle.zip, an attachment of 100,000 bytes, and its first kilobyte
// (enough for the engine to take it as a download), then a byte every 15 seconds.
inline void TrickleAFile(int fd, const RawServer::Pause& pause) {
  RawServer::Send(fd,
                  "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\n"
                  "Content-Disposition: attachment; filename=trickle.zip\r\n"
                  "Content-Length: 100000\r\n\r\n" +
                      std::string(1024, 't'));
  do {
    if (!RawServer::Send(fd, "t")) return;
  } while (pause(std::chrono::seconds(15)));
}

}  // namespace nimbrel::test
