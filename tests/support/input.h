// The keyboard and the mouse, as tests drive them: events sent through GTK's own event path.
#pragma once

#include <gtk/gtk.h>

#include <utility>

namespace nimbrel::test {

// Sends a key press and release to the widget's window, as the keyboard would.
inline void PressKey(GtkWidget* widget, guint keyval, guint modifiers = 0) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
  for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = modifiers;
    event->key.keyval = keyval;
    event->key.hardware_keycode = count > 0 ? keys[0].keycode : 0;
    event->key.group = count > 0 ? keys[0].group : 0;
    gdk_event_set_device(event, keyboard);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  g_free(keys);
}

// Types `text` (UTF-8) key by key into whatever has the focus in the widget's window.
inline void TypeText(GtkWidget* widget, const char* text) {
  for (const char* at = text; *at != '\0'; at = g_utf8_next_char(at))
    PressKey(widget, gdk_unicode_to_keyval(g_utf8_get_char(at)));
}

// Clicks a window's close box: the delete event the window manager sends.
inline void PressCloseBox(GtkWidget* window) {
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// The GDK window that takes a person's clicks on the widget: its own window, or for a widget
// that draws in its parent's window (a button, an invisible click area) the input window it
// keeps over its place. Null when the widget is not realized.
inline GdkWindow* InputWindowOf(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window == nullptr || gtk_widget_get_has_window(widget)) return window;
  for (GList* child = gdk_window_peek_children(window); child != nullptr; child = child->next) {
    gpointer owner = nullptr;
    gdk_window_get_user_data(GDK_WINDOW(child->data), &owner);
    if (owner == widget) return GDK_WINDOW(child->data);
  }
  return window;
}

// The time of the next pointer event: later events carry later times, as a double-click needs.
inline guint32 NextPointerTime() {
  static guint32 time = 1;
  return time++;
}

// A new pointer event of `type` at (x, y) of `window` from the mouse: the place and time all
// pointer events carry, then the fields of its own kind, filled in by `fill`.
template <class Fill>
GdkEvent* NewPointerEvent(GdkWindow* window, GdkEventType type, double x, double y, Fill&& fill) {
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  GdkEvent* event = gdk_event_new(type);
  int root_x = 0, root_y = 0;
  gdk_window_get_root_coords(window, static_cast<int>(x), static_cast<int>(y), &root_x, &root_y);
  auto place = [&](auto& fields) {
    fields.window = GDK_WINDOW(g_object_ref(window));
    fields.send_event = TRUE;
    fields.time = NextPointerTime();
    fields.x = x;
    fields.y = y;
    fields.x_root = root_x;
    fields.y_root = root_y;
  };
  if (type == GDK_ENTER_NOTIFY)
    place(event->crossing);
  else if (type == GDK_MOTION_NOTIFY)
    place(event->motion);
  else if (type == GDK_SCROLL)
    place(event->scroll);
  else
    place(event->button);
  fill(*event);
  gdk_event_set_device(event, pointer);
  gdk_event_set_source_device(event, pointer);
  return event;
}

// Sends one pointer event of `type` at (x, y) of `window` from the mouse (see NewPointerEvent).
template <class Fill>
void SendPointer(GdkWindow* window, GdkEventType type, double x, double y, Fill&& fill) {
  GdkEvent* event = NewPointerEvent(window, type, x, y, std::forward<Fill>(fill));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// Sends one mouse event of `type` (entering, a press or a release) at (x, y) of `window`.
inline void SendMouse(GdkWindow* window, GdkEventType type, double x, double y, guint button = 1,
                      guint modifiers = 0) {
  SendPointer(window, type, x, y, [&](GdkEvent& event) {
    if (type == GDK_ENTER_NOTIFY) {
      event.crossing.mode = GDK_CROSSING_NORMAL;
      event.crossing.detail = GDK_NOTIFY_ANCESTOR;
      return;
    }
    event.button.button = button;
    event.button.state = modifiers;
    // A release comes with its button still down; buttons past the fifth have no mask.
    if (type == GDK_BUTTON_RELEASE && button <= 5)
      event.button.state |= GDK_BUTTON1_MASK << (button - 1);
  });
}

// Moves the mouse to (x, y) of the widget.
inline void MoveMouse(GtkWidget* widget, double x, double y) {
  SendPointer(gtk_widget_get_window(widget), GDK_MOTION_NOTIFY, x, y, [](GdkEvent&) {});
}

// Turns the wheel (or swipes a touchpad, with GDK_SCROLL_SMOOTH and deltas) at (x, y) of the
// widget's window, with `modifiers` held.
inline void Scroll(GtkWidget* widget, GdkScrollDirection direction, guint modifiers = 0,
                   double delta_x = 0, double delta_y = 0, double x = 5, double y = 5) {
  SendPointer(gtk_widget_get_window(widget), GDK_SCROLL, x, y, [&](GdkEvent& event) {
    event.scroll.state = modifiers;
    event.scroll.direction = direction;
    event.scroll.delta_x = delta_x;
    event.scroll.delta_y = delta_y;
  });
}

// Presses and releases a mouse button at (x, y) of the widget's window, with `modifiers` held.
inline void ClickMouse(GtkWidget* widget, double x, double y, guint button = 1,
                       guint modifiers = 0) {
  GdkWindow* window = gtk_widget_get_window(widget);
  SendMouse(window, GDK_BUTTON_PRESS, x, y, button, modifiers);
  SendMouse(window, GDK_BUTTON_RELEASE, x, y, button, modifiers);
}

// Clicks the middle of a shown widget as a person does: the pointer comes in, the left button
// is pressed and released over it.
inline void Click(GtkWidget* widget) {
  GdkWindow* window = InputWindowOf(widget);
  g_return_if_fail(window != nullptr);
  const double x = gdk_window_get_width(window) / 2.0;
  const double y = gdk_window_get_height(window) / 2.0;
  SendMouse(window, GDK_ENTER_NOTIFY, x, y);
  SendMouse(window, GDK_BUTTON_PRESS, x, y);
  SendMouse(window, GDK_BUTTON_RELEASE, x, y);
}

}  // namespace nimbrel::test
