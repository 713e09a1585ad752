// The resize rule applied to a browser window's controls.
#include "browser/form1.h"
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

// The size a configure event carries is the whole toplevel's, which on Wayland also holds the
// title bar and shadow the toolkit draws itself; the window's size leaves them out, so it is the
// client area's wherever the decoration comes from.
bool form1::on_configure_event(GdkEventConfigure* event) {
  const bool result = Gtk::Window::on_configure_event(event);
  int width = 0;
  int height = 0;
  get_size(width, height);
  if (width != client_width_px_ || height != client_height_px_) {
    client_width_px_ = width;
    client_height_px_ = height;
    Form_Resize();
  }
  return result;
}

bool form1::on_window_state_event(GdkEventWindowState* event) {
  const bool result = Gtk::Window::on_window_state_event(event);
  minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  Form_Resize();
  return result;
}

void form1::Form_Resize() {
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
