/*
 * Serves the org.freedesktop.FileManager1 interface through a BusService, which passes each method
 * call it receives to Call. Only ShowItems calls are recorded: each becomes a Request appended
 * under the mutex. Every method gets an empty reply. SetPresent takes or releases the bus name.
 * requests() copies the log out under the same lock, because calls arrive on the bus's own thread.
 */
#include "support/file_manager_service.h"

#include <stdexcept>
#include <utility>

namespace nimbrel::test {
namespace {

constexpr const char* kName = "org.freedesktop.FileManager1";
// Introspection XML for the three methods. Each takes an array of URIs and a startup id, matching
// the "(^as&s)" format that Call reads.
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

}  // namespace

// The lambda forwards to Call. bus_ is declared last, so mutex_ and requests_ are already built
// before any call can reach it.
FileManagerService::FileManagerService()
    : bus_(kName, "/org/freedesktop/FileManager1", kInterface,
           [this](const std::string& method, GVariant* parameters,
                  GDBusMethodInvocation* invocation) { Call(method, parameters, invocation); }) {}

FileManagerService::~FileManagerService() = default;

std::vector<FileManagerService::Request> FileManagerService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FileManagerService::SetPresent(bool present) {
  // A name that fails to move either way throws, so a test never goes on believing the file
  // manager appeared or vanished when it did not.
  if (!(present ? bus_.TakeName() : bus_.ReleaseName()))
    throw std::runtime_error("the bus did not move the file manager's name");
}

bool FileManagerService::OnTheSessionBus() const {
  return bus_.OnTheSessionBus();
}

void FileManagerService::Call(const std::string& method, GVariant* parameters,
                              GDBusMethodInvocation* invocation) {
  if (method == "ShowItems") {
    gchar** uris = nullptr;
    const gchar* startup_id = nullptr;
    // "^as" yields a newly allocated NULL-terminated array, which must be freed with g_strfreev.
    // "&s" only borrows a pointer into the variant, so startup_id is copied into the Request here.
    g_variant_get(parameters, "(^as&s)", &uris, &startup_id);
    Request request;
    for (gchar** uri = uris; *uri != nullptr; ++uri) request.uris.emplace_back(*uri);
    request.startup_id = startup_id;
    g_strfreev(uris);
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  // A null value sends an empty reply, which fits methods with no out arguments. ShowFolders and
  // ShowItemProperties are answered this way without being recorded.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace nimbrel::test
