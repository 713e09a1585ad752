// A desktop notification service of the test's own (org.freedesktop.Notifications, the one a
// desktop session shows notifications with) on a private session bus that this process then
// uses. It runs on a thread of its own, so a caller that waits for its answer on the main
// thread is answered.
#pragma once

#include <gio/gio.h>

#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nimbrel::test {

class NotificationService {
 public:
  struct Shown {
    std::string summary;
    std::string body;
  };

  // Starts the bus and the service; make it before anything in the process uses the session
  // bus, and keep it while anything may use it. Throws when either cannot start.
  NotificationService();
  ~NotificationService();
  NotificationService(const NotificationService&) = delete;
  NotificationService& operator=(const NotificationService&) = delete;

  // The notifications shown so far, in order.
  std::vector<Shown> shown() const;

 private:
  void Stop();
  void Serve(std::string address, std::promise<std::string>& started);
  static void Call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

  GPid daemon_ = 0;
  std::optional<std::string> old_address_;
  GDBusConnection* session_ = nullptr;  // this process's session bus, kept
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
};

}  // namespace nimbrel::test
