// Room for more processes. WebKit ends the whole application when it cannot start a web
// process, so a browser window is refused while that is still far off. Pure: no GTK.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel {

// One limit on the tasks (processes and threads: the kernel counts both) that may start, and
// how many count against it now.
struct TaskLimit {
  std::uint64_t limit = 0;
  std::uint64_t used = 0;
  bool operator==(const TaskLimit&) const = default;
};

// Tasks each limit must keep free for a browser window to open: a window's web process comes
// with its sandbox's processes and two dozen threads on a small page (measured), far more on a
// busy one, and the rest of the desktop must still be able to start programs.
constexpr std::uint64_t kTasksKeptFree = 512;

// Whether another browser window may open: every limit keeps kTasksKeptFree tasks free.
bool RoomForAnotherWindow(const std::vector<TaskLimit>& limits);

// Where the limits are read from.
struct TaskSources {
  std::string proc = "/proc";
  std::string cgroups = "/sys/fs/cgroup";
  uid_t user = 0;                           // the real user, whose tasks the process limit counts
  std::optional<std::uint64_t> user_limit;  // RLIMIT_NPROC; none when unlimited
};

// The limits that bind a new task of this process, each that is set: the user's process limit
// against the tasks of the user, the kernel's (threads-max and pid_max) against every task, and
// each pids control group this process lies in. A limit that cannot be read is left out.
std::vector<TaskLimit> ReadTaskLimits(const TaskSources& sources);
// The same for this process, from /proc, /sys/fs/cgroup and getrlimit.
std::vector<TaskLimit> CurrentTaskLimits();

}  // namespace nimbrel
