/*
 * Makes a key and a self-signed certificate with the openssl command in the server's TempDir,
 * loads them as a GTlsCertificate, and binds a GSocketListener to a free loopback port before
 * Serve starts on a thread. Serve accepts until stop_ is cancelled and hands each connection to a
 * thread of its own. That thread does the TLS handshake, reads the request head, answers with the
 * fixed page and logs the head. stop_ is the one cancellable for accepts, handshakes, reads and
 * writes, so cancelling it in the destructor unblocks every thread before they are joined.
 */
#include "support/https_server.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace nimbrel::test {

HttpsServer::HttpsServer(std::string page, std::string content_type)
    : page_(std::move(page)), content_type_(std::move(content_type)) {
  // folder_ is the first member, so the directory exists before these paths are built.
  const std::string key = folder_ / "key.pem";
  const std::string cert = folder_ / "cert.pem";
  // -nodes leaves the key unencrypted, so GIO can load it without a passphrase. The paths are
  // single-quoted for the shell, and output is discarded.
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "
      "/CN=127.0.0.1/O=Nimbrel\\ Test -keyout '" +
      key + "' -out '" + cert + "' >/dev/null 2>&1";
  // A nonzero status covers both openssl failing and the shell not running it.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl made no certificate");
  GError* error = nullptr;
  certificate_ = g_tls_certificate_new_from_files(cert.c_str(), key.c_str(), &error);
  if (certificate_ == nullptr) {
    const std::string reason = error->message;
    g_error_free(error);
    throw std::runtime_error("certificate: " + reason);
  }
  listener_ = g_socket_listener_new();
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // Port 0 asks the system for a free port; the real one comes back through bound.
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  GSocketAddress* bound = nullptr;
  const bool listening = g_socket_listener_add_address(
      listener_, address, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr);
  g_object_unref(address);
  g_object_unref(loopback);
  if (!listening) throw std::runtime_error("no port for the HTTPS server");
  port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  // Created before the thread starts, because Serve and every connection thread read it.
  stop_ = g_cancellable_new();
  thread_ = std::thread([this] { Serve(); });
}

HttpsServer::~HttpsServer() {
  // Cancelling first wakes the blocked accept and any handshake, read or write, so the join below
  // can finish.
  g_cancellable_cancel(stop_);
  if (thread_.joinable()) thread_.join();
  g_socket_listener_close(listener_);
  g_object_unref(listener_);
  g_object_unref(stop_);
  g_object_unref(certificate_);
}

std::string HttpsServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpsServer::Serve() {
  // Each connection on a thread of its own: the browser may open one and send nothing on it.
  std::vector<std::thread> connections;
  while (!g_cancellable_is_cancelled(stop_)) {
    GSocketConnection* connection = g_socket_listener_accept(listener_, nullptr, stop_, nullptr);
    // Null on cancellation or an accept error; the loop condition then decides whether to go on.
    if (connection == nullptr) continue;
    // Each connection thread owns the reference the accept returned and drops it when done.
    connections.emplace_back([this, connection] {
      ServeConnection(connection);
      g_object_unref(connection);
    });
  }
  // All connection threads finish, since their blocking calls also watch stop_.
  for (auto& thread : connections) thread.join();
}

std::vector<std::string> HttpsServer::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void HttpsServer::ServeConnection(GSocketConnection* connection) {
  GIOStream* tls = g_tls_server_connection_new(G_IO_STREAM(connection), certificate_, nullptr);
  if (tls == nullptr) return;
  // The browser refuses the certificate on its first visit and closes the connection: the
  // handshake then fails.
  if (g_tls_connection_handshake(G_TLS_CONNECTION(tls), stop_, nullptr)) {
    GInputStream* in = g_io_stream_get_input_stream(tls);
    std::string request;
    char buffer[4096];
    // Reads until the blank line that ends the head; a request body is never read. For example, a
    // GET arrives whole in one read.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const gssize got = g_input_stream_read(in, buffer, sizeof buffer, stop_, nullptr);
      // End of stream, an error or cancellation stops reading, and the page is still sent.
      if (got <= 0) break;
      request.append(buffer, static_cast<size_t>(got));
    }
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: " + content_type_ +
                                 "\r\nContent-Length: " + std::to_string(page_.size()) +
                                 "\r\nConnection: close\r\n\r\n" + page_;
    g_output_stream_write_all(g_io_stream_get_output_stream(tls), response.data(), response.size(),
                              nullptr, stop_, nullptr);
    g_io_stream_close(tls, nullptr, nullptr);
    const std::lock_guard lock(mutex_);
    // Only the head is logged, and only after the response was written. A head with no blank line
    // is logged whole, since find then returns npos.
    requests_.push_back(request.substr(0, request.find("\r\n\r\n")));
  }
  g_object_unref(tls);
}

}  // namespace nimbrel::test
