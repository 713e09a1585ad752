#include "browser/engine/webkit/web_context.h"

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/spawn.h>
#include <sys/wait.h>
#include <webkit2/webkit2.h>

#include <utility>
#include <vector>

#include "browser/engine/webkit/spelling.h"
#include "browser/engine/webkit/webkit_downloads.h"

namespace nimbrel {
namespace {

WebKitWebContext* MakeContext(const WebKitEngineOptions& options) {
  WebKitWebsiteDataManager* manager = nullptr;
  if (options.data_folder.empty()) {
    manager = webkit_website_data_manager_new_ephemeral();
  } else {
    g_mkdir_with_parents(options.data_folder.c_str(), 0700);
    if (!options.cache_folder.empty()) g_mkdir_with_parents(options.cache_folder.c_str(), 0700);
    manager = webkit_website_data_manager_new(
        "base-data-directory", options.data_folder.c_str(), "base-cache-directory",
        options.cache_folder.empty() ? nullptr : options.cache_folder.c_str(), nullptr);
    const std::string cookies = options.data_folder + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  SetUpContext(context, options);
  return context;
}

}  // namespace

void SetUpContext(WebKitWebContext* context, const WebKitEngineOptions& options) {
  webkit_web_context_set_sandbox_enabled(context, SandboxAvailable());
  WatchDownloads(context, options.download_folder);
  SetUpSpellChecking(context);
}

// WebKit puts each web process inside bubblewrap when the sandbox is on, but if bubblewrap
// cannot set up its namespaces (no root, unprivileged user namespaces switched off, or a
// container that forbids them) WebKit aborts the whole browser at the first page. So the sandbox
// is on exactly when the two helpers WebKit runs from fixed paths are installed and a trial
// bubblewrap run with the namespaces WebKit asks for succeeds. It does here as root and as an
// ordinary user; with user namespaces switched off it fails and the browser runs unsandboxed
// instead of not at all. The trial takes about 10 ms, once per process.
bool SandboxAvailable() {
  static const bool available = [] {
    const char* bubblewrap = "/usr/bin/bwrap";
    if (!Glib::file_test(bubblewrap, Glib::FILE_TEST_IS_EXECUTABLE) ||
        !Glib::file_test("/usr/bin/xdg-dbus-proxy", Glib::FILE_TEST_IS_EXECUTABLE))
      return false;
    int status = -1;
    try {
      Glib::spawn_sync(
          "",
          std::vector<std::string>{bubblewrap, "--ro-bind", "/", "/", "--proc", "/proc",
                                   "--unshare-all", "--die-with-parent", "/bin/true"},
          Glib::SPAWN_STDOUT_TO_DEV_NULL | Glib::SPAWN_STDERR_TO_DEV_NULL, {}, nullptr, nullptr,
          &status);
    } catch (const Glib::Error&) {
      return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return available;
}

SharedContext::SharedContext(WebKitEngineOptions options) : options_(std::move(options)) {}

SharedContext::~SharedContext() {
  if (context_ != nullptr) g_object_unref(context_);
}

WebKitWebContext* SharedContext::Get() {
  if (context_ == nullptr) context_ = MakeContext(options_);
  return context_;
}

PrivateContext::PrivateContext(WebKitEngineOptions options) : options_(std::move(options)) {}

std::shared_ptr<WebKitWebContext> PrivateContext::Get() {
  std::shared_ptr<WebKitWebContext> context = context_.lock();
  if (context) return context;
  // The last engine may go before its view does (a window's widgets are destroyed after it):
  // the context is let go of once that is over.
  context = std::shared_ptr<WebKitWebContext>(webkit_web_context_new_ephemeral(),
                                              [](WebKitWebContext* gone) {
                                                Glib::signal_idle().connect_once(
                                                    [gone] { g_object_unref(gone); },
                                                    Glib::PRIORITY_LOW);
                                              });
  SetUpContext(context.get(), options_);
  context_ = context;
  return context;
}

}  // namespace nimbrel
