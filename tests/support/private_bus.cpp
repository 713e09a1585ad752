/*
 * Runs a dbus-daemon of the process's own and serves one object on it from a separate thread.
 * StartPrivateBus hands the daemon kBusConfig through a temporary file and reads back the address
 * it prints, and StopPrivateBus ends and reaps it. BusService points DBUS_SESSION_BUS_ADDRESS at
 * that daemon and keeps the process's session connection. Serve then opens a second connection on
 * a new main context, takes the name and reports through a promise the constructor waits on, and
 * Stop undoes it all.
 */
#include "support/private_bus.h"

#include <glib/gstdio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>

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
  // --nofork keeps the daemon as the spawned child whose pid is kept. --print-address=1 writes its
  // address to standard output, which is the pipe read below.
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
    // The address is the daemon's first line. If it exits before writing one, read reaches end of
    // file and the empty address throws below.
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
  // 0 means no daemon, so a second call does nothing.
  if (pid == 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  g_spawn_close_pid(pid);
  pid = 0;
}

namespace {

// Asks the bus for `method`; true when it answered `done`.
bool AskBus(GDBusConnection* connection, const char* method, GVariant* parameters, guint32 done) {
  // -1 asks for the default timeout. A failed call leaves answer at 0, so the result is false for
  // any nonzero `done`.
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  guint32 answer = 0;
  if (reply != nullptr) {
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
  }
  return answer == done;
}

}  // namespace

BusService::BusService(std::string name, const char* path, const char* xml, Call call)
    : name_(std::move(name)), call_(std::move(call)) {
  // The address goes into the environment before g_bus_get_sync, which connects to the bus that
  // DBUS_SESSION_BUS_ADDRESS names unless the process already has a session connection.
  const std::string address = StartPrivateBus(daemon_);
  if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old_address_ = old;
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  // The process's own connection outlives the daemon this object ends: it must not end the
  // process when it closes.
  session_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (session_ != nullptr) g_dbus_connection_set_exit_on_close(session_, FALSE);
  std::promise<std::string> started;
  auto outcome = started.get_future();
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  // Serve reads address, path and xml only before it sets the promise, and outcome.get() holds the
  // constructor until then, so these locals are alive when read.
  thread_ = std::thread([&] { Serve(address, path, xml, started); });
  const std::string failure = outcome.get();
  if (!failure.empty()) {
    // A throwing constructor gets no destructor call, so Stop here joins the thread (which skipped
    // the loop), stops the daemon and restores the environment.
    Stop();
    throw std::runtime_error(name_ + " did not start: " + failure);
  }
}

BusService::~BusService() {
  Stop();
}

void BusService::Stop() {
  // The quit runs on the service's context, so g_main_loop_run in Serve returns. join then waits
  // for Serve's cleanup.
  if (thread_.joinable()) {
    g_main_context_invoke(
        context_,
        [](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
  }
  // These are released only after the thread has ended, since Serve uses them until then.
  // std::exchange leaves null, so a second Stop skips them.
  if (loop_ != nullptr) g_main_loop_unref(std::exchange(loop_, nullptr));
  if (context_ != nullptr) g_main_context_unref(std::exchange(context_, nullptr));
  if (session_ != nullptr) g_object_unref(std::exchange(session_, nullptr));
  StopPrivateBus(daemon_);
  if (old_address_)
    setenv("DBUS_SESSION_BUS_ADDRESS", old_address_->c_str(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

bool BusService::TakeName() {
  // The service's connection is safe to use from this thread too; the bus answers at once.
  return AskBus(connection_, "RequestName", g_variant_new("(su)", name_.c_str(), 4u), 1);
}

bool BusService::ReleaseName() {
  return AskBus(connection_, "ReleaseName", g_variant_new("(s)", name_.c_str()), 1);
}

bool BusService::OnTheSessionBus() const {
  if (session_ == nullptr || g_dbus_connection_is_closed(session_)) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      session_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetNameOwner", g_variant_new("(s)", name_.c_str()), G_VARIANT_TYPE("(s)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply == nullptr) return false;
  const gchar* owner = nullptr;
  g_variant_get(reply, "(&s)", &owner);
  // When session_ is on another bus, the name is unowned there or has another owner, so the call
  // fails or the names differ.
  const bool ours = std::string(owner) == g_dbus_connection_get_unique_name(connection_);
  g_variant_unref(reply);
  return ours;
}

void BusService::Serve(const std::string& address, const char* path, const char* xml,
                       std::promise<std::string>& started) {
  // With context_ as this thread's default, the connection made below delivers its method calls to
  // context_, which loop_ runs on this thread.
  g_main_context_push_thread_default(context_);
  GError* error = nullptr;
  // MESSAGE_BUS_CONNECTION registers with the bus, giving the connection the unique name that
  // OnTheSessionBus compares against.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
  static const GDBusInterfaceVTable vtable = {&BusService::Dispatch, nullptr, nullptr, {}};
  guint object = 0;
  std::string failure;
  if (connection == nullptr) {
    failure = error->message;
    g_error_free(error);
  } else {
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    object = g_dbus_connection_register_object(connection, path, node->interfaces[0], &vtable, this,
                                               nullptr, nullptr);
    connection_ = connection;
    if (object == 0 || !TakeName()) failure = "the name is taken";
  }
  started.set_value(failure);
  // On failure the loop never runs, so the thread ends at once and the constructor's Stop can join
  // it.
  if (failure.empty()) g_main_loop_run(loop_);
  if (object != 0) g_dbus_connection_unregister_object(connection, object);
  if (connection != nullptr) {
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
  }
  g_dbus_node_info_unref(node);
  g_main_context_pop_thread_default(context_);
}

void BusService::Dispatch(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer self) {
  static_cast<BusService*>(self)->call_(method, parameters, invocation);
}

}  // namespace nimbrel::test
