// The yardstick for the start-up benchmark: one GtkWindow holding one WebKitWebView that loads
// argv[1], and nothing else. It keeps WebKit's defaults except where the browser changes them,
// so the difference measured is the browser's own: a persistent website data manager with
// folders under the user's data and cache folders, cookies in SQLite, the web process sandbox
// when bubblewrap works, and scripts allowed to open windows. A page's pop-up gets a window of
// its own, shown at once, as the browser gives it one.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

// The window is the browser window's restored size, so both pages get about as many pixels.
constexpr int kWidth = 1016;
constexpr int kHeight = 741;

// The same trial the browser makes before it turns the sandbox on: both helpers installed and
// bubblewrap able to set up the namespaces WebKit asks for.
bool SandboxAvailable() {
  if (!g_file_test("/usr/bin/bwrap", G_FILE_TEST_IS_EXECUTABLE) ||
      !g_file_test("/usr/bin/xdg-dbus-proxy", G_FILE_TEST_IS_EXECUTABLE))
    return false;
  const gchar* trial[] = {
      "/usr/bin/bwrap", "--ro-bind",         "/",         "/",    "--proc", "/proc",
      "--unshare-all",  "--die-with-parent", "/bin/true", nullptr};
  int status = -1;
  const gboolean spawned = g_spawn_sync(
      nullptr, const_cast<gchar**>(trial), nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
      nullptr, nullptr, nullptr, &status, nullptr);
  return spawned && g_spawn_check_wait_status(status, nullptr);
}

WebKitWebContext* MakeContext() {
  const std::string data = std::string(g_get_user_data_dir()) + "/bare_webkit";
  const std::string cache = std::string(g_get_user_cache_dir()) + "/bare_webkit";
  g_mkdir_with_parents(data.c_str(), 0700);
  g_mkdir_with_parents(cache.c_str(), 0700);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  const std::string cookies = data + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_sandbox_enabled(context, SandboxAvailable());
  return context;
}

// A page's window.open: a window of the same size with a view related to the page's, shown at
// once, as the browser shows its pop-up windows.
GtkWidget* CreatePopup(WebKitWebView* view, WebKitNavigationAction*, gpointer) {
  GtkWidget* popup = webkit_web_view_new_with_related_view(view);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_container_add(GTK_CONTAINER(window), popup);
  g_signal_connect(popup, "create", G_CALLBACK(CreatePopup), nullptr);
  gtk_widget_show_all(window);
  return popup;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }

  WebKitWebContext* context = MakeContext();
  GtkWidget* view = webkit_web_view_new_with_context(context);
  webkit_settings_set_javascript_can_open_windows_automatically(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), TRUE);

  g_signal_connect(view, "create", G_CALLBACK(CreatePopup), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);

  gtk_main();
  g_object_unref(context);
  return 0;
}
