#include "platform/window_setup.h"

#include <gdkmm/pixbuf.h>
#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "platform/application_id.h"
#include "platform/colours.h"
#include "platform/controls.h"
#include "platform/twips.h"

// The compiled-in resources; they register themselves when the program starts, provided the
// linker keeps them, which this reference makes sure of.
extern "C" GResource* nimbrel_get_resource(void);

namespace nimbrel {

namespace {
const std::string kResources = "/org/nimbrel/";
[[maybe_unused]] GResource* const kLinked = nimbrel_get_resource();

// The theme's colour by its name in the styles (their own definitions or the theme's).
Colour ThemeColour(const Glib::RefPtr<Gtk::StyleContext>& style, const char* name,
                   const Colour& otherwise) {
  Gdk::RGBA rgba;
  if (!style->lookup_color(name, rgba)) return otherwise;
  return {rgba.get_red(), rgba.get_green(), rgba.get_blue()};
}

std::string Css(const Colour& colour) {
  const auto byte = [](double value) { return std::to_string(std::lround(value * 255)); };
  return "rgb(" + byte(colour.red) + "," + byte(colour.green) + "," + byte(colour.blue) + ")";
}

// The styles map each system colour to a theme colour that reads on light themes; a theme can
// make such a pair unreadable (a dark one's selection colour on its dark base), so each colour
// that carries or holds text is checked against its partner under the current theme and, where
// it does not read, moved toward the theme's own text or base colour until it does. `mapped`
// holds the outcome, over the styles' own definitions.
void MapSystemColours(const Glib::RefPtr<Gtk::CssProvider>& mapped) {
  const auto screen = Gdk::Screen::get_default();
  Gtk::StyleContext::remove_provider_for_screen(screen, mapped);
  const auto style = Gtk::StyleContext::create();
  style->set_screen(screen);
  const Colour window_background = ThemeColour(style, "window_background", {1, 1, 1});
  const Colour text = ThemeColour(style, "theme_text_color", {0, 0, 0});
  // The framed labels' text on the window background; the search box's ground under the
  // theme's text.
  // Only a colour that had to move is defined again: the others stay exactly the theme's.
  std::string definitions;
  const auto map = [&](const char* name, const Colour& other, const Colour& fallback) {
    const Colour preferred = ThemeColour(style, name, fallback);
    const Colour readable = ReadableAgainst(other, preferred, fallback);
    if (readable != preferred)
      definitions += "@define-color " + std::string(name) + " " + Css(readable) + ";\n";
  };
  map("desktop", window_background, text);
  map("inactive_caption_text", text, window_background);
  try {
    mapped->load_from_data(definitions);
  } catch (const Glib::Error&) {
    return;  // the styles' own mapping stays
  }
  Gtk::StyleContext::add_provider_for_screen(screen, mapped,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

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
  // Chosen again whenever the desktop changes its theme or asks for its dark variant.
  static const auto mapped = Gtk::CssProvider::create();
  MapSystemColours(mapped);
  const auto settings = Gtk::Settings::get_default();
  settings->property_gtk_theme_name().signal_changed().connect([] { MapSystemColours(mapped); });
  settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(
      [] { MapSystemColours(mapped); });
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
