// A session bus of the test's own: a bus daemon that starts no services by itself, so that only
// what the test puts on it is there.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace nimbrel::test {

// Starts the bus daemon, sets `pid` to its process and gives its address. Throws
// std::runtime_error when it cannot start.
std::string StartPrivateBus(GPid& pid);
// Ends the bus daemon `pid`, if any, and sets `pid` to 0.
void StopPrivateBus(GPid& pid);

// A service of the test's own on a private session bus, which this process then uses: an object
// at `path` with the interface described in `xml`, owning `name`, served on a thread of its
// own so that a caller waiting for its answer on the main thread is answered. Method calls go to
// `call` on that thread. Make it before anything in the process uses the session bus, and keep
// it while anything may use it; it throws when the bus or the service cannot start.
class BusService {
 public:
  using Call = std::function<void(const std::string& method, GVariant* parameters,
                                  GDBusMethodInvocation* invocation)>;
  BusService(std::string name, const char* path, const char* xml, Call call);
  ~BusService();
  BusService(const BusService&) = delete;
  BusService& operator=(const BusService&) = delete;

  // Asks the bus to give the service `name`, or to take it away; true when it did.
  bool TakeName();
  bool ReleaseName();
  // Whether this process's session bus is the service's: false when something in the process
  // had connected to another before the service was made.
  bool OnTheSessionBus() const;

 private:
  void Serve(const std::string& address, const char* path, const char* xml,
             std::promise<std::string>& started);
  void Stop();
  static void Dispatch(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                       gpointer self);

  std::string name_;
  Call call_;
  GPid daemon_ = 0;
  std::optional<std::string> old_address_;
  GDBusConnection* session_ = nullptr;     // this process's session bus, kept
  GDBusConnection* connection_ = nullptr;  // the service's own
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

}  // namespace nimbrel::test
