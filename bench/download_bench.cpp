// Download benchmark: a large file from a loopback server, downloaded by a browser window on the
// real engine, by a bare WebKitGTK window (the floor: WebKit's own download with nothing of
// ours around it) and by curl (a yardstick without a target) into the same folder in the same
// run. Reports the browser's throughput and this (the UI) process's CPU time against the
// floor's; then, with the server paced at 100 MB/s as a fast real link would be, the growth of
// the UI process's resident memory and the longest gap between the ticks of a 10 ms main-loop
// timer while the browser downloads.
//
// Runs under an X server: xvfb-run -a download_bench [--size MIB] [--rounds N] [--folder DIR]
#include <arpa/inet.h>
#include <glib.h>
#include <gtkmm/main.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "support/loopback.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Options {
  std::int64_t size_mib = 1024;
  int rounds = 3;
  std::string folder;  // where both write; default a new folder under the system's temp folder
  std::string curl = "curl";
};

// Targets, against the floor measured in the same run.
constexpr double kMinThroughputRatio = 0.95;  // the browser's throughput / the floor's
constexpr double kMaxCpuRatio = 1.05;         // the UI process's CPU time / the floor's
// With the server paced at kPacedBytesPerSecond.
constexpr double kMaxGrowthMiB = 20;
constexpr double kMaxGapMs = 50;
constexpr std::int64_t kPacedBytesPerSecond = 100'000'000;

// Serves one endless pattern as a file of a fixed size, as fast as the socket takes it (or, for
// /paced addresses, at kPacedBytesPerSecond), and notes when each request arrives.
class FileServer {
 public:
  explicit FileServer(std::int64_t size) : size_(size), block_(1 << 20, '\0') {
    for (std::size_t i = 0; i < block_.size(); ++i) block_[i] = static_cast<char>(i * 31 % 251);
    listener_ = nimbrel::test::ListenOnLoopback(16, port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FileServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }

  std::string Url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
  }
  // When the last request for the file arrived (g_get_monotonic_time), 0 before any.
  gint64 last_request() const { return last_request_; }

 private:
  void Serve() {
    while (true) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      std::thread([this, fd] { Answer(fd); }).detach();
    }
  }

  void Answer(int fd) {
    std::string request;
    char chunk[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      request.append(chunk, static_cast<std::size_t>(n));
    }
    const bool paced = request.rfind("GET /paced", 0) == 0;
    const bool wanted = paced || request.rfind("GET /file", 0) == 0;
    if (!wanted) {
      Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      close(fd);
      return;
    }
    last_request_ = g_get_monotonic_time();
    Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                 std::to_string(size_) +
                 "\r\nContent-Disposition: attachment; filename=\"big.bin\"\r\n"
                 "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
    const gint64 start = g_get_monotonic_time();
    for (std::int64_t sent = 0; sent < size_;) {
      if (paced) {
        const gint64 due = start + sent * G_USEC_PER_SEC / kPacedBytesPerSecond;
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
  int listener_ = -1;
  int port_ = 0;
  std::atomic<gint64> last_request_{0};
  std::thread thread_;
};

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
  double cpu_s = 0;  // CPU time of this process
};

class Measure {
 public:
  explicit Measure(const FileServer& server) : server_(server) {
    rss_start_ = rss_peak_ = ResidentMiB();
    cpu_start_ = CpuSeconds();
    before_ = last_tick_ = g_get_monotonic_time();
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
    const gint64 start = std::max(server_.last_request(), before_);
    return {Seconds(start, after), rss_peak_ - rss_start_,
            static_cast<double>(longest_gap_) / 1000.0, CpuSeconds() - cpu_start_};
  }

 private:
  static gboolean Tick(gpointer self) {
    auto& m = *static_cast<Measure*>(self);
    const gint64 now = g_get_monotonic_time();
    m.longest_gap_ = std::max(m.longest_gap_, now - m.last_tick_);
    m.last_tick_ = now;
    m.rss_peak_ = std::max(m.rss_peak_, ResidentMiB());
    return G_SOURCE_CONTINUE;
  }

  const FileServer& server_;
  double rss_start_ = 0, rss_peak_ = 0, cpu_start_ = 0;
  gint64 before_ = 0, last_tick_ = 0, longest_gap_ = 0;
  guint timer_ = 0;
};

// curl into `path`, to its exit. The main loop runs meanwhile with nothing to do but the timer:
// its longest gap is what the machine alone costs the UI.
Cost RunCurl(const Options& options, const FileServer& server, const std::string& url,
             const std::string& path) {
  std::vector<std::string> args = {options.curl, "-s", "-f", "-o", path, url};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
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
Cost RunBrowser(nimbrel::form1& window, const FileServer& server, const std::string& url) {
  bool over = false;
  std::string failure;
  sigc::connection connection =
      window.WebBrowser1.FileDownload.connect([&](const nimbrel::DownloadNews& news) {
        if (news.state == nimbrel::DownloadState::Failed) failure = news.reason;
        if (!nimbrel::Running(news.state)) over = true;
      });
  Measure measure(server);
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

  Cost Run(const FileServer& server, const std::string& url, const std::string& path) {
    destination_ = "file://" + path;
    over_ = false;
    failure_.clear();
    Measure measure(server);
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

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--size")
      options.size_mib = std::stoll(next());
    else if (arg == "--rounds")
      options.rounds = std::stoi(next());
    else if (arg == "--folder")
      options.folder = next();
    else if (arg == "--curl")
      options.curl = next();
    else
      throw std::runtime_error(
          "usage: download_bench [--size MIB] [--rounds N] [--folder DIR]"
          " [--curl PATH]");
  }
  return options;
}

int Run(int argc, char** argv) {
  const Options options = Parse(argc, argv);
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
  Gtk::Main kit(argc, argv);

  const std::int64_t bytes = options.size_mib << 20;
  FileServer server(bytes);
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
  std::printf(
      "round  curl MB/s  floor MB/s  nimbrel MB/s  ratio  UI CPU s  (floor)  |  paced at 100 MB/s:"
      "  RSS growth MiB  (floor)  longest gap ms  (floor)\n");
  BareWindow floor;
  // Each file is checked and removed as soon as it is written, so the next run's page cache
  // reuses the memory it held (see README: memory left free a few seconds costs a VM dearly).
  auto check = [&](const char* name) {
    if (fs::file_size(folder / name) != static_cast<std::uintmax_t>(bytes))
      throw std::runtime_error(std::string(name) + " has the wrong size");
    fs::remove(folder / name);
  };
  auto curl = [&](const std::string& url) {
    const Cost run = RunCurl(options, server, url, (folder / "curl.bin").string());
    check("curl.bin");
    return run;
  };
  auto bare = [&](const std::string& url) {
    const Cost run = floor.Run(server, url, (folder / "bare.bin").string());
    check("bare.bin");
    return run;
  };
  auto browser = [&](const std::string& url) {
    const Cost run = RunBrowser(window, server, url);
    check("big.bin");
    return run;
  };
  curl(server.Url("file?warm-up"));  // not counted: the first run would meet cold memory
  std::vector<double> ratios, cpu_ratios, growths, gaps, curl_rates, bare_rates, browser_rates;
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
    growths.push_back(paced_browser.growth_mib);
    gaps.push_back(paced_browser.longest_gap_ms);
    std::printf(
        "%5d  %9.0f  %10.0f  %12.0f  %5.2f  %8.2f  %7.2f  |  %37.1f  %7.1f  %14.1f  %7.1f\n", round,
        curl_rates.back(), bare_rates.back(), browser_rates.back(), ratios.back(), by_browser.cpu_s,
        by_bare.cpu_s, growths.back(), paced_bare.growth_mib, gaps.back(),
        paced_bare.longest_gap_ms);
    std::fflush(stdout);
  }
  const double ratio = Median(ratios);
  const double cpu_ratio = Median(cpu_ratios);
  const double growth = *std::max_element(growths.begin(), growths.end());
  const double gap = *std::max_element(gaps.begin(), gaps.end());
  std::printf("median  %8.0f  %10.0f  %12.0f  %5.2f (target >= %.2f)\n", Median(curl_rates),
              Median(bare_rates), Median(browser_rates), ratio, kMinThroughputRatio);
  std::printf("median UI CPU against the floor's %.2f (target <= %.2f)\n", cpu_ratio, kMaxCpuRatio);
  std::printf(
      "paced: worst RSS growth %.1f MiB (target < %.0f), worst gap %.1f ms (target <= %.0f)\n",
      growth, kMaxGrowthMiB, gap, kMaxGapMs);
  fs::remove_all(scratch);
  return ratio >= kMinThroughputRatio && cpu_ratio <= kMaxCpuRatio && growth < kMaxGrowthMiB &&
                 gap <= kMaxGapMs
             ? 0
             : 2;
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
