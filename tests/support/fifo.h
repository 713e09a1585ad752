// Named pipes with no writer, for checking that nothing waits on one. Should a reader block on
// one after all, a watchdog opens the pipe for writing once the deadline has passed, so that the
// reader gets an end of file and the test fails instead of hanging.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nimbrel::test {

class FifoWatchdog {
 public:
  explicit FifoWatchdog(std::vector<std::string> paths,
                        std::chrono::seconds deadline = std::chrono::seconds(10))
      : paths_(std::move(paths)) {
    for (const std::string& path : paths_) made_ &= ::mkfifo(path.c_str(), 0644) == 0;
    watchdog_ = std::thread([this, deadline] { Watch(deadline); });
  }
  ~FifoWatchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    watchdog_.join();
  }
  FifoWatchdog(const FifoWatchdog&) = delete;
  FifoWatchdog& operator=(const FifoWatchdog&) = delete;

  bool made() const { return made_; }
  // Whether a reader was still blocked on a pipe at the deadline.
  bool rescued() {
    std::lock_guard lock(mutex_);
    return rescued_;
  }

 private:
  void Watch(std::chrono::seconds deadline) {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, deadline, [this] { return done_; })) return;
    // Past the deadline: release whoever waits on a pipe until the test is over.
    while (!done_) {
      for (const std::string& path : paths_) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          rescued_ = true;
          ::close(fd);
        }
      }
      wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; });
    }
  }

  std::vector<std::string> paths_;
  bool made_ = true;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool rescued_ = false;
  std::thread watchdog_;
};

}  // namespace nimbrel::test
