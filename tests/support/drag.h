// Drag and drop as a person does it: the mouse button pressed over a drag source, the pointer
// moved across the screen and released over the target. The mouse's events go through GTK's
// event path (support/input.h); from them GTK runs its own drag and drop between the windows,
// on X11 through the X server (the XDND protocol), as with a mouse.
#pragma once

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtkmm/selectiondata.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/input.h"
#include "support/wait.h"

namespace nimbrel::test {

// A small window at a place of its own on the screen that offers `targets` when dragged;
// `fill` writes the dragged data.
class DragSource : public Gtk::Window {
 public:
  DragSource(const std::vector<Gtk::TargetEntry>& targets,
             std::function<void(Gtk::SelectionData&)> fill, int x, int y)
      : fill_(std::move(fill)) {
    set_decorated(false);
    set_default_size(80, 40);
    move(x, y);
    drag_source_set(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY);
    signal_drag_data_get().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
          fill_(data);
        });
    signal_drag_begin().connect([this](const Glib::RefPtr<Gdk::DragContext>& context) {
      began = true;
      context_ = context;
    });
    // On the screen once the X server says so: a press before that finds no window.
    signal_map_event().connect([this](GdkEventAny*) {
      on_screen = true;
      return false;
    });
    show();
  }
  // Whether the window under the drag has said it takes the drop.
  bool Accepted() const { return context_ && context_->get_selected_action() != 0; }
  bool on_screen = false;
  bool began = false;

 private:
  Glib::RefPtr<Gdk::DragContext> context_;
  std::function<void(Gtk::SelectionData&)> fill_;
};

// The place of (x, y) of a widget on the screen.
inline void ScreenPlace(GtkWidget* widget, int x, int y, int& screen_x, int& screen_y) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  int in_top_x = 0, in_top_y = 0;
  gtk_widget_translate_coordinates(widget, top, x, y, &in_top_x, &in_top_y);
  gdk_window_get_origin(gtk_widget_get_window(top), &screen_x, &screen_y);
  screen_x += in_top_x;
  screen_y += in_top_y;
}

// Moves the mouse with its first button held to (x, y) of `window`, which may lie outside it,
// or releases the button there. Once GTK drags, GDK itself takes the pointer's events before
// any widget does, so these go into GDK's queue as the X server's would.
inline void DragMouse(GdkWindow* window, GdkEventType type, double x, double y) {
  GdkEvent* event = NewPointerEvent(window, type, x, y, [type](GdkEvent& event) {
    // The drag takes the selection it hands the data through at the event's time, which the X
    // server must find current: the server's own time, as a real event carries.
    if (type == GDK_MOTION_NOTIFY) {
      event.motion.state = GDK_BUTTON1_MASK;
      event.motion.time = GDK_CURRENT_TIME;
    } else {
      event.button.button = 1;
      event.button.state = GDK_BUTTON1_MASK;
      event.button.time = GDK_CURRENT_TIME;
    }
  });
  gdk_event_put(event);
  gdk_event_free(event);
}

// Drags from the middle of `source` to the middle of `target` and drops there once the target
// says it takes it. False when the drag did not start, never came over the target or was not
// taken there.
inline bool DragAndDrop(DragSource& source, GtkWidget* target) {
  using namespace std::chrono_literals;
  if (!WaitUntil([&] { return source.on_screen && gtk_widget_get_mapped(target); }, 5s))
    return false;
  GdkWindow* from = gtk_widget_get_window(GTK_WIDGET(source.gobj()));
  const int from_x = source.get_allocated_width() / 2, from_y = source.get_allocated_height() / 2;
  // The target's middle as a place in the source's window: the drag's events come from there,
  // where GTK's drag holds the pointer (the target's window may be in another window group).
  int target_x = 0, target_y = 0, source_x = 0, source_y = 0;
  ScreenPlace(target, gtk_widget_get_allocated_width(target) / 2,
              gtk_widget_get_allocated_height(target) / 2, target_x, target_y);
  ScreenPlace(GTK_WIDGET(source.gobj()), 0, 0, source_x, source_y);
  const int to_x = target_x - source_x, to_y = target_y - source_y;

  bool over = false;
  const gulong motion = g_signal_connect_swapped(
      target, "drag-motion",
      G_CALLBACK(+[](bool* seen) -> gboolean {
        *seen = true;
        return FALSE;
      }),
      &over);
  SendMouse(from, GDK_ENTER_NOTIFY, from_x, from_y);
  SendMouse(from, GDK_BUTTON_PRESS, from_x, from_y);
  // Past the drag threshold a little at a time, as a hand moves the mouse; then over the
  // target, nudged a pixel each time until it says the drag is over it and that it takes the
  // drop (a page answers from its own process, a moment later).
  for (int step = 1; step <= 10 && !source.began; ++step) {
    DragMouse(from, GDK_MOTION_NOTIFY, from_x + step * 3, from_y);
    WaitUntil([&] { return source.began; }, 200ms);
  }
  int nudge = 0;
  const bool reached = source.began && WaitUntil(
                                           [&] {
                                             DragMouse(from, GDK_MOTION_NOTIFY,
                                                       to_x + nudge++ % 2, to_y);
                                             return WaitUntil(
                                                 [&] { return over && source.Accepted(); },
                                                 200ms);
                                           },
                                           10s);
  DragMouse(from, GDK_BUTTON_RELEASE, to_x, to_y);
  g_signal_handler_disconnect(target, motion);
  return reached;
}

}  // namespace nimbrel::test
