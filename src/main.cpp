// Nimbrel: read the command line, then either hand its addresses to the browser already running
// in this session, or make the application and run the main loop until no window is left.
#include <giomm/simpleaction.h>
#include <glibmm/miscutils.h>
#include <gtkmm/application.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "app.h"
#include "browser/engine/webkit/webkit_engine.h"
#include "browser/form1.h"
#include "command_line.h"
#include "platform/application_id.h"
#include "platform/desktop.h"
#include "platform/error_report.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "session/last_session.h"

namespace {

using nimbrel::CommandLine;

// The running browser's action that a later launch activates with its addresses: an array of
// byte strings, since an address typed on the command line need not be UTF-8.
const char kOpenAction[] = "open-addresses";
// The same for --private: the addresses (none: one window) open in private windows.
const char kOpenPrivateAction[] = "open-private";

Glib::VariantBase AddressesVariant(const std::vector<std::string>& addresses) {
  std::vector<const gchar*> strings;
  for (const std::string& address : addresses) strings.push_back(address.c_str());
  return Glib::VariantBase(g_variant_ref_sink(
      g_variant_new_bytestring_array(strings.data(), static_cast<gssize>(strings.size()))));
}

std::vector<std::string> AddressesOf(const Glib::VariantBase& parameter) {
  std::vector<std::string> addresses;
  if (!parameter.gobj() || !parameter.is_of_type(Glib::VariantType("aay"))) return addresses;
  gsize count = 0;
  const gchar** strings =
      g_variant_get_bytestring_array(const_cast<GVariant*>(parameter.gobj()), &count);
  // Our own launches send UTF-8, but any program of the session may activate the action.
  for (gsize i = 0; i < count; ++i) addresses.push_back(nimbrel::EscapeInvalidUtf8(strings[i]));
  g_free(strings);
  return addresses;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace nimbrel;
  const CommandLine line = ParseCommandLine({argv + 1, argv + argc}, Glib::get_current_dir());
  switch (line.action) {
    case CommandLine::Action::kHelp:
      std::cout << kHelpText;
      return EXIT_SUCCESS;
    case CommandLine::Action::kVersion:
      std::cout << VersionText();
      return EXIT_SUCCESS;
    case CommandLine::Action::kRefuse:
      std::cerr << "nimbrel: " << line.error << "\nTry 'nimbrel --help' for more information.\n";
      return 2;
    case CommandLine::Action::kRun:
      break;
  }

  // One browser per session: the first launch owns the application's name on the session bus,
  // and later ones hand it their addresses. With no session bus, each launch runs on its own.
  auto gtk = Gtk::Application::create(kApplicationId, Gio::APPLICATION_HANDLES_OPEN);
  auto open_action = Gio::SimpleAction::create(kOpenAction, Glib::VariantType("aay"));
  gtk->add_action(open_action);
  auto open_private_action = Gio::SimpleAction::create(kOpenPrivateAction, Glib::VariantType("aay"));
  gtk->add_action(open_private_action);
  gtk->signal_handle_local_options().connect(
      [&](const Glib::RefPtr<Glib::VariantDict>&) {
        try {
          gtk->register_application();
        } catch (const Glib::Error& error) {
          std::cerr << "nimbrel: running on its own: " << error.what() << "\n";
          gtk->set_flags(Gio::APPLICATION_NON_UNIQUE);
          return -1;
        }
        if (!gtk->is_remote()) return -1;
        // Handed over; the main loop's end sends the request before this process ends.
        if (line.private_windows)
          gtk->activate_action(kOpenPrivateAction, AddressesVariant(line.addresses));
        else if (line.addresses.empty())
          gtk->activate();
        else
          gtk->activate_action(kOpenAction, AddressesVariant(line.addresses));
        return static_cast<int>(EXIT_SUCCESS);
      },
      false);

  GtkMessageBox messages;
  GioDesktop desktop;
  SettingsStore store(Glib::get_user_config_dir());
  std::unique_ptr<Application> app;
  // What this launch was handed, or what a later one hands over.
  auto open = [&](const std::vector<std::string>& addresses, bool private_windows) {
    if (!app) {
      InstallErrorReport(messages, [] { std::exit(EXIT_FAILURE); });
      const std::string data = Glib::get_user_data_dir() + "/nimbrel";
      const std::string cache = Glib::get_user_cache_dir() + "/nimbrel";
      Services services{MakeWebKitEngineFactory({data, cache}, messages), messages, store,
                        ProcessFolders(), desktop};
      services.private_engines = MakePrivateWebKitEngineFactory({}, messages);
      services.session_file = data + "/" + kSessionFile;
      services.history_file = data + "/history.sqlite";
      app = std::make_unique<Application>(std::move(services));
      gtk->hold();
      app->signal_ended().connect([&] { gtk->release(); });
      app->Start(addresses, private_windows);
    } else if (!app->Ended()) {
      app->Open(addresses, private_windows);
    }
  };
  gtk->signal_activate().connect([&] {
    if (app)
      open({}, false);
    else
      open(line.addresses, line.private_windows);
  });
  open_action->signal_activate().connect(
      [&](const Glib::VariantBase& parameter) { open(AddressesOf(parameter), false); });
  open_private_action->signal_activate().connect(
      [&](const Glib::VariantBase& parameter) { open(AddressesOf(parameter), true); });
  gtk->signal_open().connect(
      [&](const Gio::Application::type_vec_files& files, const Glib::ustring&) {
        std::vector<std::string> addresses;
        for (const auto& file : files) addresses.push_back(file->get_uri());
        open(addresses, false);
      });
  // The arguments were read above: the toolkit gets none of them.
  return gtk->run(1, argv);
}
