#include "support/file_manager_service.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "support/private_bus.h"

namespace nimbrel::test {
namespace {

constexpr const char* kName = "org.freedesktop.FileManager1";
constexpr const char* kInterface = R"(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders">
      <arg type="as" direction="in"/><arg type="s" direction="in"/>
    </method>
    <method name="ShowItems">
      <arg type="as" direction="in"/><arg type="s" direction="in"/>
    </method>
    <method name="ShowItemProperties">
      <arg type="as" direction="in"/><arg type="s" direction="in"/>
    </method>
  </interface>
</node>)";

// Asks the bus for `method` on the file manager's name; true when the bus did as asked.
bool AskBus(GDBusConnection* connection, const char* method, GVariant* parameters, guint32 done) {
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

bool TakeName(GDBusConnection* connection) {
  return AskBus(connection, "RequestName", g_variant_new("(su)", kName, 4u), 1);
}

}  // namespace

FileManagerService::FileManagerService() {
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
  thread_ = std::thread([this, address, &started] { Serve(address, started); });
  const std::string failure = outcome.get();
  if (!failure.empty()) {
    Stop();
    throw std::runtime_error("the file manager did not start: " + failure);
  }
}

FileManagerService::~FileManagerService() {
  Stop();
}

void FileManagerService::Stop() {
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
  if (loop_ != nullptr) g_main_loop_unref(std::exchange(loop_, nullptr));
  if (context_ != nullptr) g_main_context_unref(std::exchange(context_, nullptr));
  if (session_ != nullptr) g_object_unref(std::exchange(session_, nullptr));
  StopPrivateBus(daemon_);
  if (old_address_)
    setenv("DBUS_SESSION_BUS_ADDRESS", old_address_->c_str(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

std::vector<FileManagerService::Request> FileManagerService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FileManagerService::SetPresent(bool present) {
  // The service's connection is safe to use from this thread too; the bus answers at once.
  const bool done = present ? TakeName(connection_)
                            : AskBus(connection_, "ReleaseName", g_variant_new("(s)", kName), 1);
  if (!done) throw std::runtime_error("the bus did not move the file manager's name");
}

bool FileManagerService::OnTheSessionBus() const {
  if (session_ == nullptr || g_dbus_connection_is_closed(session_)) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      session_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetNameOwner", g_variant_new("(s)", kName), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
      -1, nullptr, nullptr);
  if (reply == nullptr) return false;
  const gchar* owner = nullptr;
  g_variant_get(reply, "(&s)", &owner);
  const bool ours = std::string(owner) == g_dbus_connection_get_unique_name(connection_);
  g_variant_unref(reply);
  return ours;
}

void FileManagerService::Serve(std::string address, std::promise<std::string>& started) {
  g_main_context_push_thread_default(context_);
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  static const GDBusInterfaceVTable vtable = {&FileManagerService::Call, nullptr, nullptr, {}};
  guint object = 0;
  std::string failure;
  if (connection == nullptr) {
    failure = error->message;
    g_error_free(error);
  } else {
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    object =
        g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
    if (object == 0 || !TakeName(connection)) failure = "the name is taken";
  }
  connection_ = connection;
  started.set_value(failure);
  if (failure.empty()) g_main_loop_run(loop_);
  if (object != 0) g_dbus_connection_unregister_object(connection, object);
  if (connection != nullptr) {
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
  }
  g_dbus_node_info_unref(node);
  g_main_context_pop_thread_default(context_);
}

void FileManagerService::Call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar* method, GVariant* parameters,
                              GDBusMethodInvocation* invocation, gpointer self) {
  auto& service = *static_cast<FileManagerService*>(self);
  if (std::string(method) == "ShowItems") {
    gchar** uris = nullptr;
    const gchar* startup_id = nullptr;
    g_variant_get(parameters, "(^as&s)", &uris, &startup_id);
    Request request;
    for (gchar** uri = uris; *uri != nullptr; ++uri) request.uris.emplace_back(*uri);
    request.startup_id = startup_id;
    g_strfreev(uris);
    std::lock_guard lock(service.mutex_);
    service.requests_.push_back(std::move(request));
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace nimbrel::test
