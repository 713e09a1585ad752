// Download benchmark: a large file from a loopback server, downloaded by a browser window on the
// real engine, by a bare WebKitGTK window (the floor: WebKit's own download with nothing of
// ours around it) and by curl (a yardstick without a target) into the same folder in the same
// run. Reports the browser's throughput and this (the UI) process's CPU time against the
// floor's; then, with the server paced at 100 MB/s as a fast real link would be, the growth of
// the UI process's resident memory and the longest gap between the ticks of a 10 ms main-loop
// timer while the browser downloads.
//
// With --instructions the driver re-runs itself under callgrind and compares the instructions
// the UI process runs per download instead (both paced at kCountedBytesPerSecond), a figure far
// steadier than CPU time on a shared machine.
//
// Runs under an X server: xvfb-run -a download_bench [--size MIB] [--rounds N] [--folder DIR]
//                                                    [--instructions | --keep-counts]
#include <arpa/inet.h>
#include <fcntl.h>
#include <glib.h>
#include <gtkmm/main.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app.h"
#include "browser/engine/webkit/webkit_engine.h"
#include "browser/form1.h"
#include "platform/desktop.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "pointers.h"
#include "support/loopback.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define NIMBREL_BENCH_CALLGRIND 1
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Options {
  std::int64_t size_mib = 1024;
  int rounds = 3;
  std::string folder;  // where both write; default a new folder under the system's temp folder
  std::string curl = "curl";
  bool instructions = false;      // count the UI process's instructions under callgrind instead
  bool keep_counts = false;       // and keep each download's callgrind dump
  std::string counts;             // where callgrind writes its counts (given when re-run under it)
  std::vector<std::string> args;  // as given, to re-run the driver under callgrind
};

// Targets, against the floor measured in the same run.
constexpr double kMinThroughputRatio = 0.95;  // the browser's throughput / the floor's
constexpr double kMaxCpuRatio = 1.05;         // the UI process's CPU time / the floor's
// With the server paced at kPacedBytesPerSecond.
constexpr double kMaxGrowthMiB = 20;
constexpr double kMaxGapMs = 50;
constexpr std::int64_t kPacedBytesPerSecond = 100'000'000;
// Under callgrind both programs download at this rate, which the slowed UI process keeps up
// with, so each download lasts as long as the other and meets as many of the browser's
// one-second progress ticks: the counts differ by what each does per piece and per tick. Against
// a 100 MB/s link this weighs the browser's ticks five times as much.
constexpr std::int64_t kCountedBytesPerSecond = 20'000'000;

// Serves one endless pattern as a file of a fixed size, as fast as the socket takes it (or, for
// /paced addresses, at kPacedBytesPerSecond), and writes the arrival time (g_get_monotonic_time,
// which every process reads from the same clock) of each request for the file to `notes`. It
// runs in a process of its own (`download_bench --serve`), so the UI process's CPU time and
// instruction count hold nothing of the server's.
class FileServer {
 public:
  FileServer(std::int64_t size, int listener, int notes)
      : size_(size), block_(1 << 20, '\0'), listener_(listener), notes_(notes) {
    for (std::size_t i = 0; i < block_.size(); ++i) block_[i] = static_cast<char>(i * 31 % 251);
  }

  // Answers until the listener fails or the driver is gone.
  void Serve() {
    while (true) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR) continue;
        return;
      }
      std::thread([this, fd] { Answer(fd); }).detach();
    }
  }

 private:
  void Answer(int fd) {
    std::string request;
    char chunk[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      request.append(chunk, static_cast<std::size_t>(n));
    }
    const bool paced = request.rfind("GET /paced", 0) == 0;
    // A paced address may name its own rate: /paced?rate=BYTES_PER_SECOND.
    std::int64_t rate = kPacedBytesPerSecond;
    if (const auto at = request.find("rate="); paced && at < request.find("\r\n"))
      rate = std::max<std::int64_t>(1, std::atoll(request.c_str() + at + 5));
    const bool wanted = paced || request.rfind("GET /file", 0) == 0;
    if (!wanted) {
      Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      close(fd);
      return;
    }
    const gint64 arrival = g_get_monotonic_time();
    if (write(notes_, &arrival, sizeof arrival) != sizeof arrival) _exit(0);  // the driver is gone
    Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                 std::to_string(size_) +
                 "\r\nContent-Disposition: attachment; filename=\"big.bin\"\r\n"
                 "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
    const gint64 start = g_get_monotonic_time();
    for (std::int64_t sent = 0; sent < size_;) {
      if (paced) {
        const gint64 due = start + sent * G_USEC_PER_SEC / rate;
        if (const gint64 early = due - g_get_monotonic_time(); early > 0) g_usleep(early);
      }
      const auto part =
          static_cast<std::size_t>(std::min<std::int64_t>(size_ - sent, block_.size()));
      if (!Send(fd, std::string_view(block_.data(), part))) break;
      sent += static_cast<std::int64_t>(part);
    }
    close(fd);
  }

  static bool Send(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  std::int64_t size_;
  std::string block_;
  int listener_;
  int notes_;
};

// The driver's side of the server: starts `download_bench --serve` on a loopback port and reads
// its notes of arriving requests. Started before GTK, so no other thread of ours exists yet.
class ServerProcess {
 public:
  ServerProcess(const std::string& self, std::int64_t size) {
    const int listener = nimbrel::test::ListenOnLoopback(16, port_);
    int notes[2];
    if (pipe2(notes, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    notes_ = notes[0];
    fcntl(notes_, F_SETFL, O_NONBLOCK);
    // The server gets the listener as descriptor 3 and the notes' end as 4.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, listener, 3);
    posix_spawn_file_actions_adddup2(&actions, notes[1], 4);
    std::vector<std::string> args = {self, "--serve", std::to_string(size)};
    std::vector<char*> argv = nimbrel::bench::Pointers(args);
    const int failed = posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(listener);
    close(notes[1]);
    if (failed != 0) throw std::runtime_error("cannot start the server: " + self);
  }
  ~ServerProcess() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(notes_);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  std::string Url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
  }
  // When the last request for the file arrived (g_get_monotonic_time), 0 before any.
  gint64 last_request() const {
    gint64 arrival = 0;
    while (read(notes_, &arrival, sizeof arrival) == sizeof arrival) last_request_ = arrival;
    return last_request_;
  }

 private:
  int port_ = 0;
  pid_t pid_ = 0;
  int notes_ = -1;
  mutable gint64 last_request_ = 0;
};

// `download_bench --serve SIZE`: the server, on descriptors 3 (listener) and 4 (notes).
int Serve(const char* size) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  signal(SIGPIPE, SIG_IGN);
  FileServer(std::stoll(size), 3, 4).Serve();
  return 0;
}

double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(gint64 from, gint64 to) {
  return static_cast<double>(to - from) / G_USEC_PER_SEC;
}

// What one download by the engine cost this process, measured by a 10 ms main-loop timer that
// runs while it does.
struct Cost {
  double seconds = 0;     // from the request's arrival to the end
  double growth_mib = 0;  // highest VmRSS over the one before
  double longest_gap_ms = 0;
  double gap_cpu_ms = 0;     // the main thread's CPU time during the longest gap
  double gap_stolen_ms = 0;  // the time the machine's CPUs were taken by its host meanwhile
  double gap_idle_ms = 0;    // the time the machine's CPUs were idle meanwhile
  double gap_at_s = 0;       // when the longest gap ended, from the start of the measure
  double cpu_s = 0;          // CPU time of this process
  double instructions = 0;   // of this process, all its threads, when counted under callgrind
};

// Instructions this process runs between Start and Stop, counted by callgrind (the driver re-runs
// itself under it for --instructions, collecting nothing until asked). The count takes in every
// thread of the UI process (WebKit's message threads too) and no other process: the server and
// WebKit's network and web processes run outside valgrind. Each Stop has callgrind write its
// totals to a file of `folder` under a label of its own, which is read back and removed.
class InstructionCounter {
 public:
  // With `keep`, each download's dump stays in `folder` as download-N.callgrind, for
  // callgrind_annotate.
  InstructionCounter(fs::path folder, bool keep) : folder_(std::move(folder)), keep_(keep) {}

  void Start() {
#ifdef NIMBREL_BENCH_CALLGRIND
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
#endif
  }

  double Stop() {
#ifdef NIMBREL_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
    const std::string label = "download-" + std::to_string(++dumps_);
    CALLGRIND_DUMP_STATS_AT(label.c_str());
    for (const auto& entry : fs::directory_iterator(folder_)) {
      std::ifstream dump(entry.path());
      std::string line, totals;
      bool ours = false;
      while (std::getline(dump, line)) {
        if (line == "desc: Trigger: Client Request: " + label) ours = true;
        if (line.rfind("totals:", 0) == 0) totals = line.substr(7);
      }
      if (!ours) continue;
      if (keep_)
        fs::rename(entry.path(), folder_ / (label + ".callgrind"));
      else
        fs::remove(entry.path());
      if (totals.empty()) break;
      return std::stod(totals);
    }
#endif
    throw std::runtime_error("callgrind wrote no count");
  }

 private:
  fs::path folder_;
  bool keep_;
  int dumps_ = 0;
};

class Measure {
 public:
  explicit Measure(const ServerProcess& server, InstructionCounter* counter = nullptr)
      : server_(server), counter_(counter) {
    if (counter_ != nullptr) counter_->Start();
    rss_start_ = rss_peak_ = ResidentMiB();
    cpu_start_ = CpuSeconds();
    before_ = last_tick_ = g_get_monotonic_time();
    last_tick_cpu_ = ThreadCpuMicroseconds();
    last_tick_times_ = ReadMachineTimes();
    timer_ = g_timeout_add(10, &Tick, this);
  }
  ~Measure() {
    if (timer_ != 0) g_source_remove(timer_);
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;

  Cost End() {
    const gint64 after = g_get_monotonic_time();
    g_source_remove(std::exchange(timer_, 0));
    const double cpu = CpuSeconds() - cpu_start_;
    const double instructions = counter_ != nullptr ? counter_->Stop() : 0;
    const gint64 start = std::max(server_.last_request(), before_);
    return {Seconds(start, after),
            rss_peak_ - rss_start_,
            static_cast<double>(longest_gap_) / 1000.0,
            static_cast<double>(gap_cpu_) / 1000.0,
            gap_times_.stolen_ms,
            gap_times_.idle_ms,
            Seconds(before_, gap_end_),
            cpu,
            instructions};
  }

 private:
  // The calling (main) thread's CPU time: whether a long gap was the main loop at work or the
  // main thread waiting (for a lock, the disk, or a CPU).
  static gint64 ThreadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<gint64>(now.tv_sec) * G_USEC_PER_SEC + now.tv_nsec / 1000;
  }

  // Of the machine's CPUs, summed over them (ms; counted in clock ticks of 10 ms, so a gap's
  // share is rough): the time they were idle (waiting for the disk included), and the time the
  // hypervisor gave them to other machines. Idle CPUs during a gap mean the main thread was not
  // waiting for one.
  struct MachineTimes {
    double idle_ms = 0;
    double stolen_ms = 0;
    MachineTimes operator-(const MachineTimes& before) const {
      return {idle_ms - before.idle_ms, stolen_ms - before.stolen_ms};
    }
  };
  static MachineTimes ReadMachineTimes() {
    static const int fd = open("/proc/stat", O_RDONLY | O_CLOEXEC);
    static const double tick_ms = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    char line[256] = {};
    if (fd < 0 || pread(fd, line, sizeof line - 1, 0) <= 0) return {};
    unsigned long long user, nice, system, idle, iowait, irq, softirq, steal = 0;
    if (std::sscanf(line, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system,
                    &idle, &iowait, &irq, &softirq, &steal) != 8)
      return {};
    return {static_cast<double>(idle + iowait) * tick_ms, static_cast<double>(steal) * tick_ms};
  }

  static gboolean Tick(gpointer self) {
    auto& m = *static_cast<Measure*>(self);
    const gint64 now = g_get_monotonic_time();
    const gint64 cpu = ThreadCpuMicroseconds();
    const MachineTimes machine = ReadMachineTimes();
    if (now - m.last_tick_ > m.longest_gap_) {
      m.longest_gap_ = now - m.last_tick_;
      m.gap_cpu_ = cpu - m.last_tick_cpu_;
      m.gap_times_ = machine - m.last_tick_times_;
      m.gap_end_ = now;
    }
    m.last_tick_ = now;
    m.last_tick_cpu_ = cpu;
    m.last_tick_times_ = machine;
    m.rss_peak_ = std::max(m.rss_peak_, ResidentMiB());
    return G_SOURCE_CONTINUE;
  }

  const ServerProcess& server_;
  InstructionCounter* counter_;
  double rss_start_ = 0, rss_peak_ = 0, cpu_start_ = 0;
  gint64 before_ = 0, last_tick_ = 0, longest_gap_ = 0;
  gint64 last_tick_cpu_ = 0, gap_cpu_ = 0, gap_end_ = 0;
  MachineTimes last_tick_times_, gap_times_;
  guint timer_ = 0;
};

// curl into `path`, to its exit. The main loop runs meanwhile with nothing to do but the timer:
// its longest gap is what the machine alone costs the UI.
Cost RunCurl(const Options& options, const ServerProcess& server, const std::string& url,
             const std::string& path) {
  std::vector<std::string> args = {options.curl, "-s", "-f", "-o", path, url};
  std::vector<char*> argv = nimbrel::bench::Pointers(args);
  Measure measure(server);
  pid_t pid = 0;
  if (posix_spawnp(&pid, options.curl.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot run " + options.curl);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) g_main_context_iteration(nullptr, TRUE);
  const Cost run = measure.End();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("curl failed");
  return run;
}

// The window downloads `url`, to the window's news that the file is complete under its name.
Cost RunBrowser(nimbrel::form1& window, const ServerProcess& server, const std::string& url,
                InstructionCounter* counter) {
  bool over = false;
  std::string failure;
  sigc::connection connection =
      window.WebBrowser1.FileDownload.connect([&](const nimbrel::DownloadNews& news) {
        if (news.state == nimbrel::DownloadState::Failed) failure = news.reason;
        if (!nimbrel::Running(news.state)) over = true;
      });
  Measure measure(server, counter);
  window.WebBrowser1.Navigate(url);
  while (!over) g_main_context_iteration(nullptr, TRUE);
  const Cost run = measure.End();
  connection.disconnect();
  if (!failure.empty()) throw std::runtime_error("the download failed: " + failure);
  return run;
}

// The floor: a bare WebKitGTK window on a context of its own, with nothing of ours around it,
// opens `url`; WebKit's own policy downloads the attachment, written straight to `path`, to
// WebKit's finish.
class BareWindow {
 public:
  BareWindow() : context_(webkit_web_context_new_ephemeral()) {
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_));
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    g_signal_connect(context_, "download-started", G_CALLBACK(&Started), this);
  }
  ~BareWindow() {
    gtk_widget_destroy(window_);
    g_object_unref(context_);
  }
  BareWindow(const BareWindow&) = delete;
  BareWindow& operator=(const BareWindow&) = delete;

  Cost Run(const ServerProcess& server, const std::string& url, const std::string& path,
           InstructionCounter* counter) {
    destination_ = "file://" + path;
    over_ = false;
    failure_.clear();
    Measure measure(server, counter);
    webkit_web_view_load_uri(view_, url.c_str());
    while (!over_) g_main_context_iteration(nullptr, TRUE);
    const Cost run = measure.End();
    if (!failure_.empty()) throw std::runtime_error("WebKit's download failed: " + failure_);
    return run;
  }

 private:
  static void Started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    g_signal_connect(download, "decide-destination",
                     G_CALLBACK(+[](WebKitDownload* d, gchar*, gpointer data) -> gboolean {
                       webkit_download_set_destination(
                           d, static_cast<BareWindow*>(data)->destination_.c_str());
                       return TRUE;
                     }),
                     self);
    g_signal_connect(download, "failed",
                     G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer data) {
                       static_cast<BareWindow*>(data)->failure_ = error->message;
                     }),
                     self);
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer data) {
                       static_cast<BareWindow*>(data)->over_ = true;
                     }),
                     self);
  }

  WebKitWebContext* context_;
  WebKitWebView* view_;
  GtkWidget* window_;
  std::string destination_;
  bool over_ = false;
  std::string failure_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A distribution-free 95 % confidence interval for the median of what `values` were drawn from:
// the j-th smallest and j-th largest values, j the largest rank with at most 2.5 % chance that
// fewer than j of n values fall below the median. Empty (both 0) below 6 values.
std::pair<double, double> MedianInterval(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const int n = static_cast<int>(values.size());
  double below = 0, choose = 1;  // P(fewer than j below), C(n, j - 1)
  int j = 0;
  for (int k = 0; k < n; ++k) {
    below += choose / std::pow(2.0, n);
    if (below > 0.025) break;
    j = k + 1;
    choose = choose * (n - k) / (k + 1);
  }
  if (j == 0) return {0, 0};
  return {values[j - 1], values[n - j]};
}

std::string Interval(const std::vector<double>& values) {
  const auto [low, high] = MedianInterval(values);
  if (low == 0 && high == 0) return "too few rounds for an interval";
  char text[64];
  std::snprintf(text, sizeof text, "95%% interval %.2f to %.2f", low, high);
  return text;
}

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--counts") {
      options.counts = next();
      continue;
    }
    options.args.push_back(arg);
    if (arg == "--size")
      options.size_mib = std::stoll(options.args.emplace_back(next()));
    else if (arg == "--rounds")
      options.rounds = std::stoi(options.args.emplace_back(next()));
    else if (arg == "--folder")
      options.folder = options.args.emplace_back(next());
    else if (arg == "--curl")
      options.curl = options.args.emplace_back(next());
    else if (arg == "--instructions")
      options.instructions = true;
    else if (arg == "--keep-counts")
      options.instructions = options.keep_counts = true;
    else
      throw std::runtime_error(
          "usage: download_bench [--size MIB] [--rounds N] [--folder DIR]"
          " [--curl PATH] [--instructions] [--keep-counts]");
  }
  return options;
}

// --instructions: runs the driver again under callgrind, collecting nothing until a download
// starts, and hands back its exit code.
int RerunUnderCallgrind(const std::string& self, const Options& options) {
  std::string counts_template =
      (fs::temp_directory_path() / "nimbrel-download-counts-XXXXXX").string();
  const fs::path counts = mkdtemp(counts_template.data());
  std::vector<std::string> args = {"valgrind",
                                   "-q",
                                   "--tool=callgrind",
                                   "--collect-atstart=no",
                                   "--callgrind-out-file=" + (counts / "callgrind.out").string(),
                                   self};
  args.insert(args.end(), options.args.begin(), options.args.end());
  args.insert(args.end(), {"--counts", counts.string()});
  std::vector<char*> argv = nimbrel::bench::Pointers(args);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "valgrind", nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot run valgrind (apt-get install valgrind)");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (options.keep_counts)
    std::printf("callgrind's dumps: %s/download-N.callgrind (odd rounds: the floor first)\n",
                counts.c_str());
  else
    fs::remove_all(counts);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int Run(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--serve") return Serve(argv[2]);
  const Options options = Parse(argc, argv);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  if (options.instructions && options.counts.empty()) {
#ifndef NIMBREL_BENCH_CALLGRIND
    throw std::runtime_error("--instructions: built without valgrind's headers");
#else
    return RerunUnderCallgrind(self, options);
#endif
  }
  if (std::getenv("DISPLAY") == nullptr)
    throw std::runtime_error("no DISPLAY: run under xvfb-run -a");
  std::string scratch_template =
      (fs::temp_directory_path() / "nimbrel-download-bench-XXXXXX").string();
  const fs::path scratch = mkdtemp(scratch_template.data());
  const fs::path folder = options.folder.empty() ? scratch / "downloads" : fs::path(options.folder);
  fs::create_directories(folder);
  // Nothing of the user's is read or written.
  for (const auto& [variable, name] :
       {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
        std::pair{"XDG_CACHE_HOME", "cache"}}) {
    fs::create_directories(scratch / name);
    setenv(variable, (scratch / name).c_str(), 1);
  }
  const std::int64_t bytes = options.size_mib << 20;
  ServerProcess server(self, bytes);
  Gtk::Main kit(argc, argv);

  nimbrel::GtkMessageBox messages;
  nimbrel::GioDesktop desktop;
  nimbrel::SettingsStore store((scratch / "config").string());
  nimbrel::Application app(nimbrel::Services{
      nimbrel::MakeWebKitEngineFactory({"", "", folder.string()}, messages), messages, store,
      nimbrel::Folders{scratch.string(), [scratch] { return scratch.string(); }}, desktop});
  nimbrel::form1& window = app.Start();
  // Let the start page (about:blank) load before measuring.
  for (gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC; g_get_monotonic_time() < until;)
    g_main_context_iteration(nullptr, FALSE);

  std::printf("%lld MiB from 127.0.0.1 into %s, %d rounds\n",
              static_cast<long long>(options.size_mib), folder.c_str(), options.rounds);
  BareWindow floor;
  // Each file is checked and removed as soon as it is written, so the next run's page cache
  // reuses the memory it held (see README: memory left free a few seconds costs a VM dearly).
  auto check = [&](const char* name) {
    if (fs::file_size(folder / name) != static_cast<std::uintmax_t>(bytes))
      throw std::runtime_error(std::string(name) + " has the wrong size");
    fs::remove(folder / name);
  };
  auto bare = [&](const std::string& url, InstructionCounter* counter = nullptr) {
    const Cost run = floor.Run(server, url, (folder / "bare.bin").string(), counter);
    check("bare.bin");
    return run;
  };
  auto browser = [&](const std::string& url, InstructionCounter* counter = nullptr) {
    const Cost run = RunBrowser(window, server, url, counter);
    check("big.bin");
    return run;
  };
  const auto finish = [&](bool met) {
    fs::remove_all(scratch);
    return met ? 0 : 2;
  };

  if (options.instructions) {
    // Under callgrind every instruction of this process is slowed alike and counted, not timed,
    // so the counts tell the browser's work per download from the floor's with far less of the
    // machine's noise than CPU time. At this rate the browser's ticks weigh five times as much as
    // at the paced 100 MB/s (see README).
    InstructionCounter counter(options.counts, options.keep_counts);
    std::vector<double> ratios;
    std::printf("round  floor M instructions  nimbrel M instructions  ratio\n");
    for (int round = 1; round <= options.rounds; ++round) {
      const std::string url = server.Url("paced?round=" + std::to_string(round) +
                                         "&rate=" + std::to_string(kCountedBytesPerSecond));
      Cost by_bare, by_browser;
      if (round % 2) {
        by_bare = bare(url, &counter);
        by_browser = browser(url, &counter);
      } else {
        by_browser = browser(url, &counter);
        by_bare = bare(url, &counter);
      }
      ratios.push_back(by_browser.instructions / by_bare.instructions);
      std::printf("%5d  %20.1f  %22.1f  %5.3f\n", round, by_bare.instructions / 1e6,
                  by_browser.instructions / 1e6, ratios.back());
      std::fflush(stdout);
    }
    const double ratio = Median(ratios);
    std::printf("median UI instructions against the floor's %.3f, %s (target <= %.2f)\n", ratio,
                Interval(ratios).c_str(), kMaxCpuRatio);
    return finish(ratio <= kMaxCpuRatio);
  }

  std::printf(
      "round  curl MB/s  floor MB/s  nimbrel MB/s  ratio  UI CPU s  (floor)  |  paced at 100 MB/s:"
      "  UI CPU s  (floor)  RSS growth MiB  (floor)  longest gap ms [its CPU ms, idle, stolen, at "
      "s]  (floor)\n");
  auto curl = [&](const std::string& url) {
    const Cost run = RunCurl(options, server, url, (folder / "curl.bin").string());
    check("curl.bin");
    return run;
  };
  curl(server.Url("file?warm-up"));  // not counted: the first run would meet cold memory
  std::vector<double> ratios, cpu_ratios, paced_cpu_ratios, growths, gaps, curl_rates, bare_rates,
      browser_rates;
  const double mb = static_cast<double>(bytes) / 1e6;
  for (int round = 1; round <= options.rounds; ++round) {
    const std::string query = "?round=" + std::to_string(round);
    const std::string url = server.Url("file" + query);
    Cost by_curl, by_bare, by_browser;
    // Alternate the order, so none always meets a warmer or fuller disk cache.
    if (round % 2) {
      by_curl = curl(url);
      by_bare = bare(url);
      by_browser = browser(url);
    } else {
      by_browser = browser(url);
      by_bare = bare(url);
      by_curl = curl(url);
    }
    const Cost paced_bare = bare(server.Url("paced" + query));
    const Cost paced_browser = browser(server.Url("paced" + query));
    curl_rates.push_back(mb / by_curl.seconds);
    bare_rates.push_back(mb / by_bare.seconds);
    browser_rates.push_back(mb / by_browser.seconds);
    ratios.push_back(by_bare.seconds / by_browser.seconds);
    cpu_ratios.push_back(by_browser.cpu_s / by_bare.cpu_s);
    paced_cpu_ratios.push_back(paced_browser.cpu_s / paced_bare.cpu_s);
    growths.push_back(paced_browser.growth_mib);
    gaps.push_back(paced_browser.longest_gap_ms);
    std::printf(
        "%5d  %9.0f  %10.0f  %12.0f  %5.2f  %8.2f  %7.2f  |  %29.2f  %7.2f  %14.1f  %7.1f  %14.1f "
        "[%4.1f, %3.0f, %3.0f, %4.1f]  %7.1f\n",
        round, curl_rates.back(), bare_rates.back(), browser_rates.back(), ratios.back(),
        by_browser.cpu_s, by_bare.cpu_s, paced_browser.cpu_s, paced_bare.cpu_s, growths.back(),
        paced_bare.growth_mib, gaps.back(), paced_browser.gap_cpu_ms, paced_browser.gap_idle_ms,
        paced_browser.gap_stolen_ms, paced_browser.gap_at_s, paced_bare.longest_gap_ms);
    std::fflush(stdout);
  }
  const double ratio = Median(ratios);
  const double cpu_ratio = Median(cpu_ratios);
  const double growth = *std::max_element(growths.begin(), growths.end());
  const double gap = *std::max_element(gaps.begin(), gaps.end());
  std::printf("median  %8.0f  %10.0f  %12.0f  %5.2f, %s (target >= %.2f)\n", Median(curl_rates),
              Median(bare_rates), Median(browser_rates), ratio, Interval(ratios).c_str(),
              kMinThroughputRatio);
  std::printf("median UI CPU against the floor's %.2f, %s (target <= %.2f)\n", cpu_ratio,
              Interval(cpu_ratios).c_str(), kMaxCpuRatio);
  std::printf("paced: median UI CPU against the floor's %.2f, %s (target <= %.2f)\n",
              Median(paced_cpu_ratios), Interval(paced_cpu_ratios).c_str(), kMaxCpuRatio);
  std::printf(
      "paced: worst RSS growth %.1f MiB (target < %.0f), worst gap %.1f ms (target <= %.0f)\n",
      growth, kMaxGrowthMiB, gap, kMaxGapMs);
  return finish(ratio >= kMinThroughputRatio && cpu_ratio <= kMaxCpuRatio &&
                growth < kMaxGrowthMiB && gap <= kMaxGapMs);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "download_bench: %s\n", e.what());
    return 1;
  }
}
