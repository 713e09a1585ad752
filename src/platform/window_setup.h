// Window set-up shared by every window: the application's icon, styles and artwork, and the
// frame of the small fixed windows.
#pragma once

#include <gtkmm/window.h>

#include <string>

namespace nimbrel {

// Sets the application's icon on a window (every window of the browser carries it).
void SetAppIcon(Gtk::Window& window);

// A picture of the browser's artwork by its resource path below /org/nimbrel/.
Glib::RefPtr<Gdk::Pixbuf> Artwork(const std::string& path);

// Installs the browser's widget styles on the default screen (once).
void InstallStyles();

// Where a small fixed window opens.
enum class Placement { Centred, WindowSystem };

// Sets up one of the small fixed windows: its title, the application's icon, a frame with a
// close box but no minimize or maximize button, not resizable, and a client area of the given
// size (twips) taken by `client`, whose controls get the browser's classic look.
void SetUpFixedWindow(Gtk::Window& window, const std::string& title, Gtk::Widget& client,
                      int width_twips, int height_twips, Placement placement);

}  // namespace nimbrel
