// The resize rule applied to a browser window's controls.
#include "browser/form1.h"

#include <glibmm/main.h>

#include "browser/layout.h"
#include "platform/failure.h"
#include "platform/twips.h"

namespace nimbrel {

int form1::ClientWidth() const {
  return Twips(client_width_px_);
}
int form1::ClientHeight() const {
  return Twips(client_height_px_);
}
bool form1::Minimized() const {
  return minimized_;
}

// The client area's own allocation: a configure event carries the whole toplevel's size, which on
// Wayland also holds the title bar and shadow the toolkit draws itself, and the window's size
// leaves them out only once the toolkit has seen the window's new state (fullscreen has none).
// The controls are laid out once the toolkit has finished allocating, from the main loop: sizes
// set during an allocation would leave the window waiting for another one.
void form1::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Window::on_size_allocate(allocation);
  if (client_allocated_.connected()) return;
  client_allocated_ = Glib::signal_idle().connect(
      [this] {
        FitToClientArea();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void form1::FitToClientArea() {
  const int width = client_.get_allocated_width();
  const int height = client_.get_allocated_height();
  if (width == client_width_px_ && height == client_height_px_) return;
  client_width_px_ = width;
  client_height_px_ = height;
  Form_Resize();
}

bool form1::on_window_state_event(GdkEventWindowState* event) {
  const bool result = Gtk::Window::on_window_state_event(event);
  minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  // The desktop took the window out of fullscreen: the strips come back.
  if (fullscreen_ && (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0 &&
      (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) == 0)
    LeaveFullscreen();
  Form_Resize();
  return result;
}

void form1::Form_Resize() {
  // In fullscreen the page has the whole window; the rule applies again when it ends.
  if (fullscreen_) {
    if (!Minimized()) FitPageToWindow();
    return;
  }
  const auto layout = ResizeRule(
      {Minimized(), ClientWidth(), ClientHeight(), ProgressBar1.Width(), PlaceOf(Label5).width});
  if (!layout) return;
  Try([&] { WebBrowser1.SetWidth(layout->browser_width); });
  Try([&] { WebBrowser1.SetHeight(layout->browser_height); });
  Try([&] { ProgressBar1.SetLeft(layout->progress_left); });
  Try([&] { Resize(lblStatus, layout->status_width, PlaceOf(lblStatus).height); });
  for (Strip* strip : {&Picture3, &Picture2, &Picture1})
    Try([&] { Resize(*strip, layout->strip_width, PlaceOf(*strip).height); });
  Try([&] { MoveTo(Picture3.fixed(), Label5, layout->banner_left, PlaceOf(Label5).top); });
}

}  // namespace nimbrel
