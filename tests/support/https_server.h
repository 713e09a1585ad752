// A tiny HTTPS server on 127.0.0.1 for tests, with a self-signed certificate for "127.0.0.1"
// made by openssl when the server starts. It serves one fixed page at every path, one response
// per connection, on threads of its own from the constructor to the destructor.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace nimbrel::test {

class HttpsServer {
 public:
  // Throws std::runtime_error if the certificate cannot be made or the port not opened.
  explicit HttpsServer(std::string page);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // "https://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;

 private:
  void Serve();
  void ServeConnection(GSocketConnection* connection);

  TempDir folder_;
  std::string page_;
  GTlsCertificate* certificate_ = nullptr;
  GSocketListener* listener_ = nullptr;
  GCancellable* stop_ = nullptr;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace nimbrel::test
