#include "support/private_bus.h"

#include <glib/gstdio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace nimbrel::test {
namespace {

// A session bus that starts no services by itself: only what the test puts on it is there.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

std::string StartPrivateBus(GPid& pid) {
  gchar* config = nullptr;
  GError* error = nullptr;
  const int file = g_file_open_tmp("nimbrel-bus-XXXXXX.conf", &config, &error);
  if (file < 0) {
    const std::string why = error->message;
    g_error_free(error);
    throw std::runtime_error("no bus configuration: " + why);
  }
  const std::string text = kBusConfig;
  const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(file);
  const std::string config_option = std::string("--config-file=") + config;
  const gchar* argv[] = {"dbus-daemon", config_option.c_str(), "--nofork", "--print-address=1",
                         nullptr};
  int out = -1;
  const bool started =
      written && g_spawn_async_with_pipes(
                     nullptr, const_cast<gchar**>(argv), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, &pid, nullptr, &out, nullptr, &error);
  std::string address;
  if (started) {
    char c = 0;
    while (read(out, &c, 1) == 1 && c != '\n') address += c;
    close(out);
  }
  g_unlink(config);
  g_free(config);
  if (!started) {
    const std::string why = error != nullptr ? error->message : "cannot write its configuration";
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error("no session bus: " + why);
  }
  if (address.empty()) throw std::runtime_error("the session bus did not tell its address");
  return address;
}

void StopPrivateBus(GPid& pid) {
  if (pid == 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  g_spawn_close_pid(pid);
  pid = 0;
}

}  // namespace nimbrel::test
