// The mouse's buttons and wheel, as tests drive them: events sent through GTK's own event path
// to the widget's own window.
#pragma once

#include <gtk/gtk.h>

namespace nimbrel::test {

// Presses and releases mouse button `button` at (x, y) of the widget's window.
inline void PressButton(GtkWidget* widget, guint button, double x = 5, double y = 5,
                        guint modifiers = 0) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.state =
        modifiers | (type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK << (button - 1) : 0);
    event->button.button = button;
    gdk_event_set_device(event, pointer);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

// Turns the wheel (or swipes a touchpad, with GDK_SCROLL_SMOOTH and deltas) at (x, y) of the
// widget's window.
inline void Scroll(GtkWidget* widget, GdkScrollDirection direction, guint modifiers = 0,
                   double delta_x = 0, double delta_y = 0, double x = 5, double y = 5) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkEvent* event = gdk_event_new(GDK_SCROLL);
  event->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  event->scroll.send_event = TRUE;
  event->scroll.time = GDK_CURRENT_TIME;
  event->scroll.x = x;
  event->scroll.y = y;
  event->scroll.state = modifiers;
  event->scroll.direction = direction;
  event->scroll.delta_x = delta_x;
  event->scroll.delta_y = delta_y;
  gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace nimbrel::test
