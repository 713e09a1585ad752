#include "platform/app_icon.h"

#include <gdkmm/pixbuf.h>
#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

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
  static const std::vector<Glib::RefPtr<Gdk::Pixbuf>> icons = {
      Artwork("artwork/nimbrel-48.png"), Artwork("artwork/nimbrel.png")};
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

}  // namespace nimbrel
