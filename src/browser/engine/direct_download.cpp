#include "browser/engine/direct_download.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/failure.h"

namespace nimbrel {
namespace {

// How much is read from the connection and written to the file at a time.
constexpr gsize kPiece = 1 << 20;
// The thread's nice value: it gives way to the main loop and the page's processes, which share
// the session's CPU time with it, and still takes all the time they leave.
constexpr int kNice = 10;

// The certificates the user accepted this session, by host; any thread.
std::mutex accepted_mutex;
std::vector<std::pair<std::string, GTlsCertificate*>>& Accepted() {
  static auto* accepted = new std::vector<std::pair<std::string, GTlsCertificate*>>;
  return *accepted;
}

bool IsAccepted(const std::string& host, GTlsCertificate* certificate) {
  const std::lock_guard lock(accepted_mutex);
  for (const auto& [accepted_host, accepted] : Accepted())
    if (accepted_host == host && g_tls_certificate_is_same(accepted, certificate)) return true;
  return false;
}

gboolean AcceptCertificate(SoupMessage* message, GTlsCertificate* certificate, GTlsCertificateFlags,
                           gpointer) {
  const char* host = g_uri_get_host(soup_message_get_uri(message));
  return host != nullptr && IsAccepted(host, certificate);
}

// Whether two addresses are of one origin: the same scheme, host and port.
bool SameOrigin(GUri* a, GUri* b) {
  return g_strcmp0(g_uri_get_scheme(a), g_uri_get_scheme(b)) == 0 &&
         g_ascii_strcasecmp(g_uri_get_host(a) ? g_uri_get_host(a) : "",
                            g_uri_get_host(b) ? g_uri_get_host(b) : "") == 0 &&
         g_uri_get_port(a) == g_uri_get_port(b);
}

// A redirect to another origin (or from https to http) takes the site's cookies off the request:
// they were chosen for the address asked for, and the session would otherwise send them on.
void DropCookiesOffOrigin(SoupMessage* message, gpointer first) {
  if (!SameOrigin(static_cast<GUri*>(first), soup_message_get_uri(message)))
    soup_message_headers_remove(soup_message_get_request_headers(message), "Cookie");
}

std::string Text(const GError* error) {
  return error != nullptr && error->message != nullptr ? error->message : "unknown error";
}

// Writes all of `bytes`; false with errno set when the file takes no more.
bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void AcceptCertificateForDownloads(const std::string& host, GTlsCertificate* certificate) {
  if (IsAccepted(host, certificate)) return;
  const std::lock_guard lock(accepted_mutex);
  Accepted().emplace_back(host, G_TLS_CERTIFICATE(g_object_ref(certificate)));
}

DirectDownload::DirectDownload(DirectRequest request, std::string temp, std::function<void()> ended)
    : request_(std::move(request)),
      temp_(std::move(temp)),
      ended_(std::move(ended)),
      cancellable_(g_cancellable_new()) {}

DirectDownload::~DirectDownload() {
  g_object_unref(cancellable_);
}

std::shared_ptr<DirectDownload> DirectDownload::Start(DirectRequest request, std::string temp,
                                                      std::function<void()> ended) {
  std::shared_ptr<DirectDownload> download(
      new DirectDownload(std::move(request), std::move(temp), std::move(ended)));
  std::thread([download] { Run(download); }).detach();
  return download;
}

void DirectDownload::Cancel() {
  g_cancellable_cancel(cancellable_);
}

void DirectDownload::Run(std::shared_ptr<DirectDownload> self) {
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNice);
  // The session's sockets and sources belong to this thread alone.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  try {
    self->Fetch();
  } catch (const std::exception& error) {  // out of memory: nothing may escape the thread
    self->Finish(State::Failed, error.what());
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  // The main loop learns of the end; the pointer handed over keeps this object until it has.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        DirectDownload& download = **static_cast<std::shared_ptr<DirectDownload>*>(data);
        if (auto ended = std::exchange(download.ended_, nullptr)) Guarded(ended);
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<DirectDownload>(std::move(self)),
      [](gpointer data) { delete static_cast<std::shared_ptr<DirectDownload>*>(data); });
}

DirectDownload::State DirectDownload::Finish(State state, std::string failure) {
  if (state != State::Complete) unlink(temp_.c_str());
  if (g_cancellable_is_cancelled(cancellable_) && state != State::Complete)
    state = State::Cancelled;
  failure_ = std::move(failure);
  state_.store(state, std::memory_order_release);
  return state;
}

DirectDownload::State DirectDownload::Fetch() {
  SoupMessage* message = soup_message_new(SOUP_METHOD_GET, request_.uri.c_str());
  if (message == nullptr) return Finish(State::Refused, "not an address: " + request_.uri);
  SoupMessageHeaders* headers = soup_message_get_request_headers(message);
  if (!request_.user_agent.empty())
    soup_message_headers_replace(headers, "User-Agent", request_.user_agent.c_str());
  if (!request_.referer.empty())
    soup_message_headers_replace(headers, "Referer", request_.referer.c_str());
  if (!request_.cookies.empty()) {
    soup_message_headers_replace(headers, "Cookie", request_.cookies.c_str());
    g_signal_connect_data(
        message, "restarted", G_CALLBACK(&DropCookiesOffOrigin),
        g_uri_ref(soup_message_get_uri(message)),
        [](gpointer first, GClosure*) { g_uri_unref(static_cast<GUri*>(first)); }, GConnectFlags{});
  }
  g_signal_connect(message, "accept-certificate", G_CALLBACK(&AcceptCertificate), nullptr);

  SoupSession* session = soup_session_new();
  // The file gets the bytes as the server sends them: nothing asks for or decodes a coding.
  soup_session_remove_feature_by_type(session, SOUP_TYPE_CONTENT_DECODER);
  GError* error = nullptr;
  GInputStream* body = soup_session_send(session, message, cancellable_, &error);
  State state = State::Refused;
  std::string failure;
  if (body == nullptr) {
    failure = Text(error);
    g_clear_error(&error);
  } else if (!SOUP_STATUS_IS_SUCCESSFUL(soup_message_get_status(message))) {
    const char* reason = soup_message_get_reason_phrase(message);
    failure = "the server answered " + std::to_string(soup_message_get_status(message)) +
              (reason != nullptr && *reason != '\0' ? std::string(" ") + reason : "");
  } else {
    std::tie(state, failure) = Receive(message, body);
  }
  if (body != nullptr) {
    g_input_stream_close(body, nullptr, nullptr);
    g_object_unref(body);
  }
  g_object_unref(message);
  g_object_unref(session);
  return Finish(state, failure);
}

std::pair<DirectDownload::State, std::string> DirectDownload::Receive(SoupMessage* message,
                                                                      GInputStream* body) {
  SoupMessageHeaders* headers = soup_message_get_response_headers(message);
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
    total_.store(soup_message_headers_get_content_length(headers), std::memory_order_relaxed);
  char* disposition = nullptr;
  GHashTable* parameters = nullptr;
  if (soup_message_headers_get_content_disposition(headers, &disposition, &parameters)) {
    if (const auto* name = static_cast<const char*>(g_hash_table_lookup(parameters, "filename")))
      server_name_ = name;
    g_free(disposition);
    g_hash_table_destroy(parameters);
  }
  state_.store(State::Receiving, std::memory_order_release);

  // The file is new and empty. Truncating it anyway would have ext4 start writing the whole file
  // out in close (its guard for files rewritten in place): 0.4 s per GiB here.
  const int fd = open(temp_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return {State::Failed, "cannot write " + temp_ + ": " + std::strerror(errno)};
  const std::unique_ptr<char[]> piece(new char[kPiece]);
  std::string failure;
  GError* error = nullptr;
  while (true) {
    const gssize n = g_input_stream_read(body, piece.get(), kPiece, cancellable_, &error);
    if (n < 0) {
      failure = Text(error);
      g_clear_error(&error);
      break;
    }
    if (n == 0) break;
    if (!WriteAll(fd, piece.get(), static_cast<std::size_t>(n))) {
      failure = "cannot write " + temp_ + ": " + std::strerror(errno);
      break;
    }
    received_.fetch_add(n, std::memory_order_relaxed);
  }
  if (close(fd) != 0 && failure.empty())
    failure = "cannot write " + temp_ + ": " + std::strerror(errno);
  const std::int64_t total = total_.load(std::memory_order_relaxed);
  const std::int64_t received = received_.load(std::memory_order_relaxed);
  if (failure.empty() && total >= 0 && received < total)
    failure = "the connection ended after " + std::to_string(received) + " of " +
              std::to_string(total) + " bytes";
  return {failure.empty() ? State::Complete : State::Failed, failure};
}

}  // namespace nimbrel
