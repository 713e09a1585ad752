// Start-up benchmark: how long nimbrel takes from process start to its start page's onload, and
// how much memory its process tree holds then, next to a bare WebKitGTK window loading the same
// page. Neither program knows it is measured: the driver serves the page from 127.0.0.1, and the
// page's onload asks the same server for /loaded; its arrival is the end of the start-up.
// With --popup the start page opens a pop-up from its onload, and what is measured is how long
// after the start page's onload the pop-up's own onload comes (/popup-loaded).
//
// With --history N the two programs are nimbrel with N visited addresses in its history and
// nimbrel with none, launched in turn, instead of nimbrel and the bare window.
//
// Runs under an X server: xvfb-run -a startup_bench [--rounds N] [--popup] [--history N] [--help]
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "full_history.h"
#include "pointers.h"
#include "support/http_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough for the web process to finish its first paint and for lazy start-up work to end.
constexpr auto kSettleTime = 1s;
constexpr auto kPollStep = 20ms;

struct Options {
  int rounds = 5;
  int warmup = 1;
  bool no_compositing = false;
  bool popup = false;    // the start page opens a pop-up; measure its onload
  bool verbose = false;  // list each process of the tree with its PSS
  bool help = false;
  int timeout_s = 30;  // for one launch to reach onload
  int history = 0;     // addresses in the history of the first program (--history)
};

struct Sample {
  double ms = 0;        // process start to /loaded
  double popup_ms = 0;  // /loaded to /popup-loaded (with --popup)
  double pss_mb = 0;    // PSS of the process tree after settling, MiB
  int processes = 0;
};

struct Program {
  std::string name;
  std::string path;
  // Makes the launch's files in `home` and returns the command line.
  std::vector<std::string> (*prepare)(const fs::path& home, const std::string& url,
                                      const std::string& binary);
};

class BenchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::string> PrepareNimbrel(const fs::path& home, const std::string& url,
                                        const std::string& binary) {
  const fs::path folder = home / "config" / "Nimbrel Browser";
  fs::create_directories(folder);
  std::ofstream ini(folder / "settings.ini", std::ios::binary);
  ini << "[Settings]\nStart-Up Page=" << url << "\n";
  if (!ini.flush()) throw BenchError("cannot write " + (folder / "settings.ini").string());
  return {binary};
}

// The database each --history launch starts with, made once.
fs::path g_full_history;

std::vector<std::string> PrepareNimbrelWithHistory(const fs::path& home, const std::string& url,
                                                   const std::string& binary) {
  fs::create_directories(home / "data" / "nimbrel");
  fs::copy_file(g_full_history, home / "data" / "nimbrel" / "history.sqlite");
  return PrepareNimbrel(home, url, binary);
}

std::vector<std::string> PrepareBare(const fs::path&, const std::string& url,
                                     const std::string& binary) {
  return {binary, url};
}

// Onload arrivals: the server thread records when each report (/loaded, /popup-loaded) first
// came in.
class Arrivals {
 public:
  void Reset() {
    std::lock_guard lock(mutex_);
    arrived_.clear();
  }
  void Record(const std::string& report) {
    {
      std::lock_guard lock(mutex_);
      arrived_.emplace(report, Clock::now());
    }
    changed_.notify_all();
  }
  // The arrival time of `report`, if it comes within `limit`.
  std::optional<Clock::time_point> WaitFor(const std::string& report,
                                           std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return arrived_.count(report) > 0; });
    const auto found = arrived_.find(report);
    if (found == arrived_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Clock::time_point> arrived_;
};

// Parent of every process, from /proc/<pid>/stat (the field after the command's closing ')').
std::map<pid_t, pid_t> ParentsOfAll() {
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;  // gone meanwhile
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent) parents[std::stoi(name)] = parent;
  }
  return parents;
}

// Every process below `root`. Orphans of the launched tree come back to the driver (it is a
// child subreaper), so descendants of the driver are the whole tree, leftovers included.
std::vector<pid_t> DescendantsOf(pid_t root) {
  const auto parents = ParentsOfAll();
  std::vector<pid_t> found{root};
  for (std::size_t i = 0; i < found.size(); ++i)
    for (const auto& [pid, parent] : parents)
      if (parent == found[i]) found.push_back(pid);
  found.erase(found.begin());
  return found;
}

// Proportional set size of one process in KiB; 0 if it is gone or a zombie.
long PssKiB(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (rollup >> key) {
    if (key == "Pss:" && rollup >> value) return value;
    rollup.ignore(1 << 12, '\n');
  }
  return 0;
}

// The process's command name, as `ps` shows it.
std::string Command(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// Reaps every child that has ended; true when none is left.
bool ReapAll() {
  while (true) {
    const pid_t reaped = waitpid(-1, nullptr, WNOHANG);
    if (reaped > 0) continue;
    return reaped < 0 && errno == ECHILD;
  }
}

// Ends everything the launch left: SIGTERM to the UI process (unless it has been reaped
// already), a moment for WebKit's processes to follow it, then SIGKILL to whatever is still
// below the driver; all of it reaped.
void EndTree(pid_t ui, bool ui_reaped) {
  if (!ui_reaped) kill(ui, SIGTERM);
  for (const auto grace = Clock::now() + 3s; Clock::now() < grace;
       std::this_thread::sleep_for(kPollStep))
    if (ReapAll()) return;
  for (const auto limit = Clock::now() + 10s; Clock::now() < limit;
       std::this_thread::sleep_for(kPollStep)) {
    for (pid_t pid : DescendantsOf(getpid())) kill(pid, SIGKILL);
    if (ReapAll()) return;
  }
  throw BenchError("processes of the launch are still running after SIGKILL");
}

// The launched process tree, ended when the launch is over, however it went.
class LaunchedTree {
 public:
  explicit LaunchedTree(pid_t ui) : ui_(ui) {}
  ~LaunchedTree() {
    try {
      End();
    } catch (const BenchError& e) {
      std::cerr << "startup_bench: " << e.what() << "\n";
    }
  }
  LaunchedTree(const LaunchedTree&) = delete;
  LaunchedTree& operator=(const LaunchedTree&) = delete;

  // The UI process has been reaped already: its pid may belong to someone else now.
  void Reaped() { ui_reaped_ = true; }
  void End() {
    if (ended_) return;
    ended_ = true;
    EndTree(ui_, ui_reaped_);
  }

 private:
  pid_t ui_;
  bool ui_reaped_ = false;
  bool ended_ = false;
};

std::string Ending(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

std::string Tail(const fs::path& file, std::size_t bytes) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

class TempHome {
 public:
  TempHome() {
    std::string pattern = (fs::temp_directory_path() / "nimbrel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw BenchError(std::string("mkdtemp: ") + std::strerror(errno));
    path_ = pattern;
    for (const char* sub : {"config", "data", "cache"}) fs::create_directory(path_ / sub);
  }
  ~TempHome() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The driver's environment with the launch's own user folders, and compositing as asked.
std::vector<std::string> LaunchEnvironment(const fs::path& home, const Options& options) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string item = *entry;
    const std::string name = item.substr(0, item.find('='));
    if (name == "XDG_CONFIG_HOME" || name == "XDG_DATA_HOME" || name == "XDG_CACHE_HOME" ||
        name == "WEBKIT_DISABLE_COMPOSITING_MODE")
      continue;
    env.push_back(item);
  }
  env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  env.push_back("XDG_DATA_HOME=" + (home / "data").string());
  env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  if (options.no_compositing) env.push_back("WEBKIT_DISABLE_COMPOSITING_MODE=1");
  return env;
}

Sample Launch(const Program& program, const std::string& url, Arrivals& arrivals,
              const Options& options) {
  TempHome home;
  std::vector<std::string> args = program.prepare(home.path(), url, program.path);
  std::vector<std::string> env = LaunchEnvironment(home.path(), options);
  const fs::path log = home.path() / "output.log";
  // Everything the child needs is made before fork: the driver has a server thread, so the
  // child may only make async-signal-safe calls until exec.
  std::vector<char*> argv = nimbrel::bench::Pointers(args);
  std::vector<char*> envp = nimbrel::bench::Pointers(env);
  const std::string working = home.path().string();
  const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log_fd < 0) throw BenchError("cannot create " + log.string());

  arrivals.Reset();
  const Clock::time_point started = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(working.c_str()) != 0) _exit(126);
    dup2(log_fd, STDOUT_FILENO);
    dup2(log_fd, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(log_fd);
  if (pid < 0) throw BenchError(std::string("fork: ") + std::strerror(errno));

  LaunchedTree tree(pid);
  auto fail = [&](const std::string& why) {
    tree.End();
    return BenchError(program.name + ": " + why + "\n--- its output, last lines ---\n" +
                      Tail(log, 2000));
  };

  const auto deadline = started + std::chrono::seconds(options.timeout_s);
  // The arrival of `report`, while the program runs and the deadline has not passed.
  auto await = [&](const std::string& report, const std::string& page) {
    std::optional<Clock::time_point> arrived;
    while (!(arrived = arrivals.WaitFor(
                 report, std::chrono::duration_cast<std::chrono::milliseconds>(kPollStep)))) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        tree.Reaped();
        throw fail("exited before the " + page + " loaded (" + Ending(status) + ")");
      }
      if (Clock::now() > deadline)
        throw fail("the " + page + " did not load within " + std::to_string(options.timeout_s) +
                   " s");
    }
    return *arrived;
  };
  const Clock::time_point loaded = await("/loaded", "start page");
  const std::optional<Clock::time_point> popup_loaded =
      options.popup ? std::optional(await("/popup-loaded", "pop-up")) : std::nullopt;

  std::this_thread::sleep_for(kSettleTime);
  if (waitpid(pid, nullptr, WNOHANG) == pid) {
    tree.Reaped();
    throw fail("exited while settling");
  }
  Sample sample;
  sample.ms = std::chrono::duration<double, std::milli>(loaded - started).count();
  if (popup_loaded)
    sample.popup_ms = std::chrono::duration<double, std::milli>(*popup_loaded - loaded).count();
  long kib = 0;
  for (pid_t p : DescendantsOf(getpid())) {
    const long pss = PssKiB(p);
    if (options.verbose)
      std::printf("    %7d %-16s %8.1f MiB\n", p, Command(p).c_str(), pss / 1024.0);
    kib += pss;
    ++sample.processes;
  }
  sample.pss_mb = kib / 1024.0;
  tree.End();
  return sample;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Summary {
  double median, min, max;
};

Summary Summarize(const std::vector<Sample>& samples, double Sample::*field) {
  std::vector<double> values;
  for (const auto& s : samples) values.push_back(s.*field);
  return {Median(values), *std::min_element(values.begin(), values.end()),
          *std::max_element(values.begin(), values.end())};
}

int ParseCount(const std::string& flag, const char* text, int least, long most = 1000) {
  char* end = nullptr;
  const long value = text == nullptr ? -1 : std::strtol(text, &end, 10);
  if (text == nullptr || *end != '\0' || value < least || value > most)
    throw std::invalid_argument(flag + " wants a whole number from " + std::to_string(least) +
                                " to " + std::to_string(most));
  return static_cast<int>(value);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds")
      options.rounds = ParseCount(arg, i + 1 < argc ? argv[++i] : nullptr, 1);
    else if (arg == "--warmup")
      options.warmup = ParseCount(arg, i + 1 < argc ? argv[++i] : nullptr, 0);
    else if (arg == "--timeout")
      options.timeout_s = ParseCount(arg, i + 1 < argc ? argv[++i] : nullptr, 1);
    else if (arg == "--no-compositing")
      options.no_compositing = true;
    else if (arg == "--popup")
      options.popup = true;
    else if (arg == "--history")
      options.history =
          ParseCount(arg, i + 1 < argc ? argv[++i] : nullptr, 1, nimbrel::kHistoryMostAddresses);
    else if (arg == "--verbose")
      options.verbose = true;
    else if (arg == "--help")
      options.help = true;
    else
      throw std::invalid_argument("unknown argument " + arg);
  }
  return options;
}

constexpr const char* kUsage =
    "usage: xvfb-run -a startup_bench [--rounds N] [--warmup N] [--timeout S] [--no-compositing]\n"
    "                     [--popup] [--history N] [--verbose] [--help]\n"
    "  --rounds N        measured rounds, each launching both programs (default 5)\n"
    "  --warmup N        unmeasured rounds first, to fill the file cache (default 1)\n"
    "  --timeout S       seconds one launch may take to load its page (default 30)\n"
    "  --no-compositing  run both with WEBKIT_DISABLE_COMPOSITING_MODE=1\n"
    "  --popup           the start page opens a pop-up from its onload: also measure how long\n"
    "                    after the start page's onload the pop-up's onload comes\n"
    "  --history N       nimbrel with N addresses in its history against nimbrel with none\n"
    "  --verbose         list the processes of each launch with their PSS\n";

// The page's onload reports itself to the server that sent it.
constexpr const char* kStartPage =
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\"><title>Start</title></head>\n"
    "<body onload=\"fetch('/loaded', {cache: 'no-store'})\">\n"
    "<h1>Start page</h1><p>A small local page for the start-up benchmark.</p>\n"
    "</body></html>\n";

// The start page of --popup: its onload reports itself, then opens a pop-up, which reports its
// own onload.
constexpr const char* kOpenerPage =
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\"><title>Start</title></head>\n"
    "<body onload=\"fetch('/loaded', {cache: 'no-store'}); "
    "window.open('/popup.html', 'pop', 'width=400,height=300')\">\n"
    "<h1>Start page</h1><p>A small local page that opens a pop-up.</p>\n"
    "</body></html>\n";
constexpr const char* kPopupPage =
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\"><title>Pop-up</title></head>\n"
    "<body onload=\"fetch('/popup-loaded', {cache: 'no-store'})\">\n"
    "<h1>Pop-up</h1><p>Opened by the start page.</p>\n"
    "</body></html>\n";

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const std::invalid_argument& e) {
    std::cerr << e.what() << "\n" << kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::cerr << "startup_bench: DISPLAY is not set; run it under an X server: "
                 "xvfb-run -a startup_bench\n";
    return 2;
  }
  // Processes the launches orphan come back to the driver, to be measured and ended.
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  std::vector<Program> programs = {{"nimbrel", NIMBREL_BIN, PrepareNimbrel},
                                   {"bare WebKit", BARE_WEBKIT_BIN, PrepareBare}};
  TempHome history_home;
  if (options.history > 0) {
    g_full_history = history_home.path() / "history.sqlite";
    std::cout << "writing a history of " << options.history << " addresses…" << std::endl;
    nimbrel::bench::FillHistory(g_full_history, options.history);
    programs = {{"full history", NIMBREL_BIN, PrepareNimbrelWithHistory},
                {"empty", NIMBREL_BIN, PrepareNimbrel}};
  }
  for (const auto& program : programs) {
    if (access(program.path.c_str(), X_OK) != 0) {
      std::cerr << "startup_bench: cannot run " << program.path << "\n";
      return 1;
    }
  }

  try {
    Arrivals arrivals;
    nimbrel::test::HttpServer server;
    server.Route("/start.html", "text/html", options.popup ? kOpenerPage : kStartPage);
    server.Route("/popup.html", "text/html", kPopupPage);
    for (const char* report : {"/loaded", "/popup-loaded"})
      server.Route(report, [&arrivals, report](const nimbrel::test::HttpRequest&) {
        arrivals.Record(report);
        return nimbrel::test::HttpResponse{204, "text/plain", "", {}};
      });
    const std::string url = server.Url("/start.html");

    std::cout << "start page " << url << ", compositing "
              << (options.no_compositing ? "off (WEBKIT_DISABLE_COMPOSITING_MODE=1)" : "default")
              << (options.popup ? ", opens a pop-up" : "") << ", " << options.warmup
              << " warm-up + " << options.rounds << " rounds\n";
    std::vector<std::vector<Sample>> samples(programs.size());
    for (int round = -options.warmup; round < options.rounds; ++round) {
      // Alternate which goes first, so neither always runs on the other's leftovers.
      const bool swap = (round + options.warmup) % 2 == 1;
      for (std::size_t k = 0; k < programs.size(); ++k) {
        const std::size_t which = swap ? programs.size() - 1 - k : k;
        const Sample s = Launch(programs[which], url, arrivals, options);
        std::printf("%-8s %-12s %8.0f ms %8.1f MiB  %d processes",
                    round < 0 ? "warm-up" : ("round " + std::to_string(round + 1)).c_str(),
                    programs[which].name.c_str(), s.ms, s.pss_mb, s.processes);
        if (options.popup) std::printf("  pop-up %6.0f ms", s.popup_ms);
        std::printf("\n");
        std::fflush(stdout);
        if (round >= 0) samples[which].push_back(s);
      }
    }

    std::printf("\n%-12s %26s   %30s\n", "", "start to onload (ms)", "PSS of process tree (MiB)");
    std::printf("%-12s %8s %8s %8s   %10s %8s %8s  %s\n", "", "median", "min", "max", "median",
                "min", "max", "processes");
    for (std::size_t k = 0; k < programs.size(); ++k) {
      const Summary t = Summarize(samples[k], &Sample::ms);
      const Summary m = Summarize(samples[k], &Sample::pss_mb);
      std::printf("%-12s %8.0f %8.0f %8.0f   %10.1f %8.1f %8.1f  %d\n", programs[k].name.c_str(),
                  t.median, t.min, t.max, m.median, m.min, m.max, samples[k].back().processes);
    }
    const double time_ratio =
        Summarize(samples[0], &Sample::ms).median / Summarize(samples[1], &Sample::ms).median;
    const double memory_ratio = Summarize(samples[0], &Sample::pss_mb).median /
                                Summarize(samples[1], &Sample::pss_mb).median;
    std::printf("\n%s (medians): time %.2f, memory %.2f\n",
                options.history > 0 ? "full history/empty" : "nimbrel/bare", time_ratio,
                memory_ratio);
    if (options.history > 0)
      std::printf("target: time <= 1.05: %s\n", time_ratio <= 1.05 ? "met" : "not met");
    if (options.popup) {
      std::printf("\n%-12s %36s\n", "", "start page's onload to pop-up's (ms)");
      std::printf("%-12s %8s %8s %8s\n", "", "median", "min", "max");
      for (std::size_t k = 0; k < programs.size(); ++k) {
        const Summary p = Summarize(samples[k], &Sample::popup_ms);
        std::printf("%-12s %8.0f %8.0f %8.0f\n", programs[k].name.c_str(), p.median, p.min, p.max);
      }
      std::printf("nimbrel/bare (medians): pop-up %.2f\n",
                  Summarize(samples[0], &Sample::popup_ms).median /
                      Summarize(samples[1], &Sample::popup_ms).median);
    }
  } catch (const std::exception& e) {
    std::cerr << "startup_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
