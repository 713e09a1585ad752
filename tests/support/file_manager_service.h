// A file manager of the test's own (org.freedesktop.FileManager1, the one a desktop session
// shows files in their folders with) on a private session bus that this process then uses. It
// runs on a thread of its own, so a caller that waits for its answer on the main thread is
// answered.
#pragma once

#include <gio/gio.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/private_bus.h"

namespace nimbrel::test {

class FileManagerService {
 public:
  // What ShowItems was asked.
  struct Request {
    std::vector<std::string> uris;
    std::string startup_id;
  };

  // Starts the bus and the service; make it before anything in the process uses the session
  // bus, and keep it while anything may use it. Throws when either cannot start.
  FileManagerService();
  ~FileManagerService();
  FileManagerService(const FileManagerService&) = delete;
  FileManagerService& operator=(const FileManagerService&) = delete;

  // The requests so far, in order.
  std::vector<Request> requests() const;
  // Takes the file manager's name on the bus, or gives it up: then no file manager answers.
  void SetPresent(bool present);
  // Whether this process's session bus is the service's: false when something in the process
  // had connected to another before the service was made.
  bool OnTheSessionBus() const;

 private:
  void Call(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);

  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  BusService bus_;  // last: its thread stops before what it records into goes
};

}  // namespace nimbrel::test
