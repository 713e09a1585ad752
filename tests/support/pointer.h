// The mouse's buttons and wheel, as tests drive them: events sent through GTK's own event path
// to the widget's own window.
#pragma once

#include <gtk/gtk.h>

namespace nimbrel::test {

// Sends one pointer event made for the widget's window, filled in by `fill`.
template <class Fill>
void SendPointerEvent(GtkWidget* widget, GdkEventType type, Fill&& fill) {
  GdkEvent* event = gdk_event_new(type);
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  event->any.send_event = TRUE;
  fill(*event);
  gdk_event_set_device(
      event, gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget))));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// Presses and releases mouse button `button` at (x, y) of the widget's window.
inline void PressButton(GtkWidget* widget, guint button, double x = 5, double y = 5,
                        guint modifiers = 0) {
  for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE})
    SendPointerEvent(widget, type, [&](GdkEvent& event) {
      event.button.x = x;
      event.button.y = y;
      event.button.button = button;
      event.button.state =
          modifiers |
          (type == GDK_BUTTON_RELEASE && button <= 5 ? GDK_BUTTON1_MASK << (button - 1) : 0);
    });
}

// Turns the wheel (or swipes a touchpad, with GDK_SCROLL_SMOOTH and deltas) at (x, y) of the
// widget's window.
inline void Scroll(GtkWidget* widget, GdkScrollDirection direction, guint modifiers = 0,
                   double delta_x = 0, double delta_y = 0, double x = 5, double y = 5) {
  SendPointerEvent(widget, GDK_SCROLL, [&](GdkEvent& event) {
    event.scroll.x = x;
    event.scroll.y = y;
    event.scroll.state = modifiers;
    event.scroll.direction = direction;
    event.scroll.delta_x = delta_x;
    event.scroll.delta_y = delta_y;
  });
}

}  // namespace nimbrel::test
