// A file fetched by the browser itself over HTTP or HTTPS, on a thread of its own, straight into
// a temporary file. WebKit's own downloads hand the data to the UI process in small pieces, one
// message each; this one costs the main loop nothing while the data flows.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

typedef struct _GCancellable GCancellable;
typedef struct _GInputStream GInputStream;
typedef struct _SoupMessage SoupMessage;
typedef struct _GTlsCertificate GTlsCertificate;

namespace nimbrel {

// What the request carries besides its address.
struct DirectRequest {
  std::string uri;
  std::string user_agent;
  std::string referer;  // "" for none
  std::string cookies;  // the Cookie header's value, "" for none
};

class DirectDownload {
 public:
  enum class State {
    Connecting,  // no answer yet
    Receiving,   // the server answered 2xx: the data is coming
    Complete,    // the whole body is in the file
    Failed,      // after the data had started, or the file could not be written
    Cancelled,
    Refused,  // before any data: no connection, or an answer other than 2xx
  };

  // Starts fetching `request` into the existing, empty file `temp` with a GET. `ended` runs on
  // the main loop once the thread is done, unless Forget has been called by then. The file is
  // removed by the thread unless the state ends Complete.
  static std::shared_ptr<DirectDownload> Start(DirectRequest request, std::string temp,
                                               std::function<void()> ended);
  ~DirectDownload();
  DirectDownload(const DirectDownload&) = delete;
  DirectDownload& operator=(const DirectDownload&) = delete;

  // Any thread; returns at once. The thread stops at its next read and removes the file.
  void Cancel();
  // The main loop only: `ended` will not run.
  void Forget() { ended_ = nullptr; }

  State state() const { return state_.load(std::memory_order_acquire); }
  std::int64_t received() const { return received_.load(std::memory_order_relaxed); }
  // Bytes the server announced; -1 when it did not say. Known once the state is past Connecting.
  std::int64_t total() const { return total_.load(std::memory_order_relaxed); }
  // The file name the server gave (Content-Disposition), "" for none; once past Connecting.
  const std::string& server_name() const { return server_name_; }
  // Why it failed or was refused; once the state is one of those.
  const std::string& failure() const { return failure_; }

 private:
  DirectDownload(DirectRequest request, std::string temp, std::function<void()> ended);
  // The thread.
  static void Run(std::shared_ptr<DirectDownload> self);
  State Fetch();
  // The body of a 2xx answer into the file: Complete, or Failed with the reason.
  std::pair<State, std::string> Receive(SoupMessage* message, GInputStream* body);
  // Settles the state (Cancelled when cancelled and not complete); the file goes unless complete.
  State Finish(State state, std::string failure);

  const DirectRequest request_;
  const std::string temp_;
  std::function<void()> ended_;  // main loop only
  GCancellable* cancellable_;
  std::atomic<State> state_{State::Connecting};
  std::atomic<std::int64_t> received_{0};
  std::atomic<std::int64_t> total_{-1};
  // Written by the thread before the state that makes them readable.
  std::string server_name_;
  std::string failure_;
};

// The user accepted `certificate` for `host` for this session (on the certificate page): direct
// downloads from that host accept it too.
void AcceptCertificateForDownloads(const std::string& host, GTlsCertificate* certificate);

}  // namespace nimbrel
