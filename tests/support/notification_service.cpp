#include "support/notification_service.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "support/private_bus.h"

namespace nimbrel::test {
namespace {

constexpr const char* kInterface = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

}  // namespace

NotificationService::NotificationService() {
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
    throw std::runtime_error("the notification service did not start: " + failure);
  }
}

NotificationService::~NotificationService() {
  Stop();
}

void NotificationService::Stop() {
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

std::vector<NotificationService::Shown> NotificationService::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void NotificationService::Serve(std::string address, std::promise<std::string>& started) {
  g_main_context_push_thread_default(context_);
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  static const GDBusInterfaceVTable vtable = {&NotificationService::Call, nullptr, nullptr, {}};
  guint object = 0;
  std::string failure;
  if (connection == nullptr) {
    failure = error->message;
    g_error_free(error);
  } else {
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    object =
        g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    guint32 answer = 0;
    if (reply != nullptr) {
      g_variant_get(reply, "(u)", &answer);
      g_variant_unref(reply);
    }
    if (object == 0 || answer != 1) failure = "the name is taken";
  }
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

void NotificationService::Call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self) {
  auto& service = *static_cast<NotificationService*>(self);
  const std::string name = method;
  if (name == "GetCapabilities") {
    const gchar* capabilities[] = {"body", "actions", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (name == "Notify") {
    const gchar* summary = nullptr;
    const gchar* body = nullptr;
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", nullptr, nullptr, nullptr, &summary, &body,
                  nullptr, nullptr, nullptr);
    std::lock_guard lock(service.mutex_);
    service.shown_.push_back({summary, body});
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u)", static_cast<guint32>(service.shown_.size())));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(ssss)", "test", "nimbrel", "1", "1.2"));
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

}  // namespace nimbrel::test
