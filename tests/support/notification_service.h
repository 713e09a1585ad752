// A desktop notification service of the test's own (org.freedesktop.Notifications, the one a
// desktop session shows notifications with) on a private session bus that this process then
// uses. It runs on a thread of its own, so a caller that waits for its answer on the main
// thread is answered.
#pragma once

#include <gio/gio.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/private_bus.h"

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
  void Call(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);

  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
  BusService bus_;  // last: its thread stops before what it records into goes
};

}  // namespace nimbrel::test
