// Nimbrel: make the application and run the main loop until no window is left.
#include <glibmm/miscutils.h>
#include <gtkmm/application.h>

#include <cstdlib>
#include <memory>

#include "app.h"
#include "browser/engine/webkit_engine.h"
#include "browser/form1.h"
#include "platform/error_report.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"

int main(int /*argc*/, char** argv) {
  using namespace nimbrel;
  // No command line: every argument is the toolkit's, and none is a file to open.
  auto gtk = Gtk::Application::create("org.nimbrel.Browser", Gio::APPLICATION_NON_UNIQUE);
  GtkMessageBox messages;
  SettingsStore store(Glib::get_user_config_dir());
  std::unique_ptr<Application> app;

  gtk->signal_activate().connect([&] {
    if (app) return;
    InstallErrorReport(messages, [] { std::exit(EXIT_FAILURE); });
    const std::string data = Glib::get_user_data_dir() + "/nimbrel";
    const std::string cache = Glib::get_user_cache_dir() + "/nimbrel";
    app = std::make_unique<Application>(Services{MakeWebKitEngineFactory({data, cache}, messages),
                                                 messages, store, ProcessFolders()});
    gtk->hold();
    app->signal_ended().connect([&] { gtk->release(); });
    app->Start();
  });
  return gtk->run(1, argv);
}
