#include "platform/controls.h"

#include <gdkmm/cursor.h>

#include "platform/app_icon.h"
#include "platform/failure.h"
#include "platform/twips.h"

namespace nimbrel {

void Place(Gtk::Fixed& container, Gtk::Widget& widget, const Rect& twips) {
  widget.set_size_request(Px(twips.width), Px(twips.height));
  container.put(widget, Px(twips.left), Px(twips.top));
}

void MoveTo(Gtk::Fixed& container, Gtk::Widget& widget, int left_twips, int top_twips) {
  container.move(widget, Px(left_twips), Px(top_twips));
}

void Resize(Gtk::Widget& widget, int width_twips, int height_twips) {
  if (width_twips < 0 || height_twips < 0)
    throw Failure("Invalid size " + std::to_string(width_twips) + " x " +
                  std::to_string(height_twips));
  widget.set_size_request(Px(width_twips), Px(height_twips));
}

Rect PlaceOf(Gtk::Widget& widget) {
  Rect rect;
  int width = 0, height = 0;
  widget.get_size_request(width, height);
  rect.width = Twips(width);
  rect.height = Twips(height);
  if (auto* fixed = dynamic_cast<Gtk::Fixed*>(widget.get_parent())) {
    int x = 0, y = 0;
    gtk_container_child_get(GTK_CONTAINER(fixed->gobj()), widget.gobj(), "x", &x, "y", &y, nullptr);
    rect.left = Twips(x);
    rect.top = Twips(y);
  }
  return rect;
}

std::vector<std::string> Items(Gtk::ComboBoxText& box) {
  std::vector<std::string> items;
  for (const auto& row : box.get_model()->children()) {
    Glib::ustring text;
    row.get_value(0, text);
    items.push_back(text);
  }
  return items;
}

void Style(Gtk::Widget& widget, const char* style_class) {
  widget.get_style_context()->add_class(style_class);
}

void HoldStill(Gtk::ScrolledWindow& frame) {
  frame.set_kinetic_scrolling(false);
  frame.signal_scroll_event().connect([](GdkEventScroll*) { return true; }, false);
  for (const auto& adjustment : {frame.get_hadjustment(), frame.get_vadjustment()}) {
    Gtk::Adjustment* moved = adjustment.get();
    adjustment->signal_value_changed().connect([moved] {
      if (moved->get_value() != moved->get_lower()) moved->set_value(moved->get_lower());
    });
  }
}

void DescribeAsButton(Gtk::Widget& widget, const std::string& name) {
  DescribeAs(widget, name);
  atk_object_set_role(gtk_widget_get_accessible(widget.gobj()), ATK_ROLE_PUSH_BUTTON);
}

void DescribeAs(Gtk::Widget& widget, const std::string& name) {
  atk_object_set_name(gtk_widget_get_accessible(widget.gobj()), name.c_str());
}

Clickable::Clickable() {
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
}

bool Clickable::on_button_press_event(GdkEventButton* event) {
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS) pressed_ = true;
  return Gtk::EventBox::on_button_press_event(event);
}

bool Clickable::on_button_release_event(GdkEventButton* event) {
  const bool was_pressed = pressed_;
  pressed_ = false;
  const bool inside = event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() &&
                      event->y < get_allocated_height();
  if (event->button == 1 && was_pressed && inside) click_.emit();
  return true;
}

ClickArea::ClickArea() {
  set_visible_window(false);
}

Picture::Picture(const std::string& artwork, Drawn drawn, const std::string& tooltip)
    : original_(Artwork(artwork)), drawn_(drawn) {
  // A window of its own, so that the picture can carry its own pointer.
  set_visible_window(true);
  set_tooltip_text(tooltip);
  image_.set(original_);
  add(image_);
}

void Picture::SetPointer(Gdk::CursorType pointer) {
  pointer_ = pointer;
}

void Picture::SetDrawnSize(int width_px, int height_px) {
  if (drawn_ == Drawn::Stretched && width_px > 0 && height_px > 0)
    image_.set(original_->scale_simple(width_px, height_px, Gdk::INTERP_BILINEAR));
}

void Picture::on_realize() {
  Clickable::on_realize();
  if (pointer_) get_window()->set_cursor(Gdk::Cursor::create(get_display(), *pointer_));
}

FramedLabel::FramedLabel(const std::string& caption, const std::string& tooltip) : label_(caption) {
  Style(*this, "framed");
  set_tooltip_text(tooltip);
  label_.set_justify(Gtk::JUSTIFY_CENTER);
  label_.set_halign(Gtk::ALIGN_CENTER);
  add(label_);
}

Strip::Strip(const char* style_class) {
  Style(*this, style_class);
  add(fixed_);
}

}  // namespace nimbrel
