// The application's icon and styles, compiled into the binary.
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

}  // namespace nimbrel
