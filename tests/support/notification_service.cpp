/*
 * Answers the methods of the interface described by kInterface. The BusService member serves that
 * object and hands each call to Call on the service's thread. Notify keeps each notification's
 * summary and body in shown_, under mutex_, because the test reads them through shown() from its
 * own thread while calls arrive on the service's thread.
 */
#include "support/notification_service.h"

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

NotificationService::NotificationService()
    : bus_("org.freedesktop.Notifications", "/org/freedesktop/Notifications", kInterface,
           [this](const std::string& method, GVariant* parameters,
                  GDBusMethodInvocation* invocation) { Call(method, parameters, invocation); }) {}

NotificationService::~NotificationService() = default;

std::vector<NotificationService::Shown> NotificationService::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void NotificationService::Call(const std::string& name, GVariant* parameters,
                               GDBusMethodInvocation* invocation) {
  if (name == "GetCapabilities") {
    const gchar* capabilities[] = {"body", "actions", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (name == "Notify") {
    const gchar* summary = nullptr;
    const gchar* body = nullptr;
    // The nullptr slots skip the arguments that are not kept. The two &s pointers borrow from
    // parameters and are copied into std::string when pushed into shown_.
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", nullptr, nullptr, nullptr, &summary, &body,
                  nullptr, nullptr, nullptr);
    // Taken only around the push and the size read, so shown() sees either the whole new entry or
    // none of it.
    std::lock_guard lock(mutex_);
    shown_.push_back({summary, body});
    // The id is the count after pushing: the first notification gets 1, the third gets 3.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u)", static_cast<guint32>(shown_.size())));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(ssss)", "test", "nimbrel", "1", "1.2"));
  } else {
    // CloseNotification, and any name not matched above, gets an empty reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

}  // namespace nimbrel::test
