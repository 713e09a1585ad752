#include "platform/window_setup.h"

#include <gdkmm/pixbuf.h>
#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "platform/application_id.h"
#include "platform/controls.h"
#include "platform/twips.h"

// The compiled-in resources; they register themselves when the program starts, provided the
// linker keeps them, which this reference makes sure of.
extern "C" GResource* nimbrel_get_resource(void);

namespace nimbrel {

namespace {
const std::string kResources = "/org/nimbrel/";
[[maybe_unused]] GResource* const kLinked = nimbrel_get_resource();
}  // namespace

Glib::RefPtr<Gdk::Pixbuf> Artwork(const std::string& path) {
  return Gdk::Pixbuf::create_from_resource(kResources + path);
}

void SetAppIcon(Gtk::Window& window) {
  static const std::vector<Glib::RefPtr<Gdk::Pixbuf>> icons = {Artwork("artwork/nimbrel-48.png"),
                                                               Artwork("artwork/nimbrel.png")};
  // The icon's name is the desktop file's, so that docks and window lists match the two; the
  // pictures serve where the icon theme does not have it (the browser run from its build).
  window.set_icon_name(kApplicationId);
  window.set_icon_list(icons);
}

void InstallStyles() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  auto css = Gtk::CssProvider::create();
  css->load_from_resource(kResources + "style/nimbrel.css");
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void SetUpFixedWindow(Gtk::Window& window, const std::string& title, Gtk::Widget& client,
                      int width_twips, int height_twips, Placement placement) {
  InstallStyles();
  window.set_title(title);
  SetAppIcon(window);
  window.set_resizable(false);
  // A dialog's frame: a close box, no minimize or maximize button.
  window.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  if (placement == Placement::Centred) window.set_position(Gtk::WIN_POS_CENTER);
  window.set_default_size(Px(width_twips), Px(height_twips));
  client.set_size_request(Px(width_twips), Px(height_twips));
  Style(client, "classic");
}

}  // namespace nimbrel
