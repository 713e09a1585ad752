#include "platform/desktop.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/failure.h"

namespace nimbrel {

namespace {

// How long the file manager may take to answer; the bus may have to start it first.
constexpr int kFileManagerWaitMs = 5000;

std::string Take(GError* error) {
  std::string reason = error->message;
  g_error_free(error);
  return reason;
}

// The address of a file that is there; throws with `failed` and the reason otherwise.
std::string UriOfFile(const std::string& path, const std::string& failed) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (uri == nullptr) throw Failure(failed + Take(error));
  std::string result = uri;
  g_free(uri);
  // Checked here: the default program would otherwise be asked for a type nobody can know.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw Failure(failed + g_strerror(errno));
  return result;
}

// The time of the click being handled, so that the window system lets what it starts come to
// the front; 0 when no event is being handled.
guint32 ClickTime() {
  return gtk_get_current_event_time();
}

// Starts the default program for `uri`; empty when it started, else why not.
std::string LaunchDefault(const std::string& uri) {
  GAppLaunchContext* context = nullptr;
  if (GdkDisplay* display = gdk_display_get_default()) {
    GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(display);
    gdk_app_launch_context_set_timestamp(launch, ClickTime());
    context = G_APP_LAUNCH_CONTEXT(launch);
  }
  GError* error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), context, &error);
  if (context != nullptr) g_object_unref(context);
  return launched ? "" : Take(error);
}

// Asks the session's file manager to show the item at `uri`; empty when it did, else why not.
std::string AskFileManager(const std::string& uri) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return Take(error);
  const gchar* uris[] = {uri.c_str(), nullptr};
  // GTK programs read the click's time from a startup id of this form.
  const guint32 time = ClickTime();
  const std::string startup_id = time != 0 ? "_TIME" + std::to_string(time) : "";
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(^ass)", uris, startup_id.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
      kFileManagerWaitMs, nullptr, &error);
  g_object_unref(bus);
  if (reply == nullptr) return Take(error);
  g_variant_unref(reply);
  return "";
}

}  // namespace

void GioDesktop::Open(const std::string& path) {
  const std::string failed = "Cannot open \"" + path + "\": ";
  const std::string why = LaunchDefault(UriOfFile(path, failed));
  if (!why.empty()) throw Failure(failed + why);
}

void GioDesktop::ShowInFolder(const std::string& path) {
  const std::string failed = "Cannot show \"" + path + "\" in its folder: ";
  if (AskFileManager(UriOfFile(path, failed)).empty()) return;
  // No file manager answered: the folder, with whatever opens folders.
  gchar* folder = g_path_get_dirname(path.c_str());
  const std::string folder_path = folder;
  g_free(folder);
  const std::string why = LaunchDefault(UriOfFile(folder_path, failed));
  if (!why.empty()) throw Failure(failed + why);
}

}  // namespace nimbrel
