#include "platform/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>

namespace nimbrel {

namespace {

// A small file of the kernel's, or nothing when it cannot be read (a process may end while its
// file is read).
std::optional<std::string> ReadSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while (text.size() < 64 * 1024 && (got = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  if (got < 0) return std::nullopt;
  return text;
}

std::optional<std::uint64_t> NumberAt(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return number;
}

std::optional<std::uint64_t> NumberIn(const std::string& path) {
  const auto text = ReadSmallFile(path);
  return text ? NumberAt(*text) : std::nullopt;
}

// The number after "\n<field>:" in a /proc/<pid>/status file.
std::optional<std::uint64_t> StatusField(std::string_view status, std::string_view field) {
  const std::string key = "\n" + std::string(field) + ":";
  const std::size_t at = status.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  return NumberAt(status.substr(at + key.size()));
}

// Tasks of `user` (its real id) that `proc` shows.
std::optional<std::uint64_t> TasksOfUser(const std::string& proc, uid_t user) {
  struct CloseFolder {
    void operator()(DIR* folder) const { ::closedir(folder); }
  };
  const std::unique_ptr<DIR, CloseFolder> folder(::opendir(proc.c_str()));
  if (!folder) return std::nullopt;
  std::uint64_t tasks = 0;
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string_view name = entry->d_name;
    if (name.empty() ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const auto status = ReadSmallFile(proc + "/" + std::string(name) + "/status");
    if (!status) continue;
    const auto real_user = StatusField(*status, "Uid");
    const auto threads = StatusField(*status, "Threads");
    if (real_user && threads && *real_user == user) tasks += *threads;
  }
  return tasks;
}

// The kernel's own limit: threads-max, and pid_max since every thread takes an id; against
// every task it runs (the fourth field of loadavg: running/all).
std::optional<TaskLimit> KernelLimit(const std::string& proc) {
  const auto threads_max = NumberIn(proc + "/sys/kernel/threads-max");
  const auto pid_max = NumberIn(proc + "/sys/kernel/pid_max");
  const auto loadavg = ReadSmallFile(proc + "/loadavg");
  if (!loadavg || (!threads_max && !pid_max)) return std::nullopt;
  const std::size_t slash = loadavg->find('/');
  if (slash == std::string::npos) return std::nullopt;
  const auto all = NumberAt(std::string_view(*loadavg).substr(slash + 1));
  if (!all) return std::nullopt;
  return TaskLimit{std::min(threads_max.value_or(UINT64_MAX), pid_max.value_or(UINT64_MAX)), *all};
}

// The pids limits of the control groups this process lies in, from its own group up to the
// root: a group's limit holds every group below it.
void AddGroupLimits(const std::string& base, std::string path, std::vector<TaskLimit>& limits) {
  while (true) {
    const auto max = NumberIn(base + path + "/pids.max");  // "max": none
    const auto current = NumberIn(base + path + "/pids.current");
    if (max && current) limits.push_back({*max, *current});
    if (path.empty() || path == "/") return;
    path.erase(path.find_last_of('/'));
  }
}

void AddControlGroupLimits(const TaskSources& sources, std::vector<TaskLimit>& limits) {
  const auto groups = ReadSmallFile(sources.proc + "/self/cgroup");
  if (!groups) return;
  std::string_view rest = *groups;
  while (!rest.empty()) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    // "<hierarchy>:<controllers>:<path>"; the unified hierarchy is "0::<path>".
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string controllers(line.substr(first + 1, second - first - 1));
    const std::string path(line.substr(second + 1));
    if (path.empty() || path.front() != '/') continue;
    if (controllers.empty()) {
      // Unified alone at the root, or beside the older hierarchies under "unified".
      const bool alone = ReadSmallFile(sources.cgroups + "/cgroup.controllers").has_value();
      AddGroupLimits(sources.cgroups + (alone ? "" : "/unified"), path, limits);
    } else if (("," + controllers + ",").find(",pids,") != std::string::npos) {
      AddGroupLimits(sources.cgroups + "/pids", path, limits);
    }
  }
}

}  // namespace

bool RoomForAnotherWindow(const std::vector<TaskLimit>& limits) {
  return std::all_of(limits.begin(), limits.end(), [](const TaskLimit& limit) {
    return limit.used < limit.limit && limit.limit - limit.used >= kTasksKeptFree;
  });
}

std::vector<TaskLimit> ReadTaskLimits(const TaskSources& sources) {
  std::vector<TaskLimit> limits;
  if (sources.user_limit)
    if (const auto used = TasksOfUser(sources.proc, sources.user))
      limits.push_back({*sources.user_limit, *used});
  if (const auto kernel = KernelLimit(sources.proc)) limits.push_back(*kernel);
  AddControlGroupLimits(sources, limits);
  return limits;
}

std::vector<TaskLimit> CurrentTaskLimits() {
  TaskSources sources;
  sources.user = ::getuid();
  rlimit processes{};
  if (::getrlimit(RLIMIT_NPROC, &processes) == 0 && processes.rlim_cur != RLIM_INFINITY)
    sources.user_limit = processes.rlim_cur;
  return ReadTaskLimits(sources);
}

}  // namespace nimbrel
