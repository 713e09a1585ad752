// A tiny HTTPS server on 127.0.0.1 for tests, with a self-signed certificate for "127.0.0.1"
// made by openssl when the server starts. It serves one fixed page at every path, one response
// per connection, on threads of its own from the constructor to the destructor.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace nimbrel::test {

class HttpsServer {
 public:
  // Serves `page` as `content_type`. Throws std::runtime_error if the certificate cannot be
  // made or the port not opened.
  explicit HttpsServer(std::string page, std::string content_type = "text/html");
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // "https://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;
  // The heads of the requests answered so far, in order (a refused handshake sends none).
  std::vector<std::string> Requests() const;

 private:
  void Serve();
  void ServeConnection(GSocketConnection* connection);

  TempDir folder_;
  std::string page_;
  std::string content_type_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  GTlsCertificate* certificate_ = nullptr;
  GSocketListener* listener_ = nullptr;
  GCancellable* stop_ = nullptr;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace nimbrel::test
