/*
 * Places and sizes GTK widgets inside Gtk::Fixed containers from twips, converting with Px and
 * reading back with Twips, and defines the browser's own controls. A click is a left press
 * followed by a left release inside the control, and the handler passed to PlaceControl is
 * attached according to the control's type. Clickable, ShownFixed and StatusLabel give the toolkit
 * an OwnAccessible made on first request. Pictures share decoded pixbufs through a process-wide
 * cache. TabOrderFixed replaces the Tab chain with an explicit order.
 */
#include "platform/controls.h"

#include <gdkmm/cursor.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/failure.h"
#include "platform/twips.h"
#include "platform/window_setup.h"

namespace nimbrel {

void Place(Gtk::Fixed& container, Gtk::Widget& widget, const Rect& twips) {
  widget.set_size_request(Px(twips.width), Px(twips.height));
  container.put(widget, Px(twips.left), Px(twips.top));
}

void MoveTo(Gtk::Fixed& container, Gtk::Widget& widget, int left_twips, int top_twips) {
  container.move(widget, Px(left_twips), Px(top_twips));
}

// A negative size is refused before it reaches set_size_request, where -1 means no request at all.
void Resize(Gtk::Widget& widget, int width_twips, int height_twips) {
  if (width_twips < 0 || height_twips < 0)
    throw Failure("Invalid size " + std::to_string(width_twips) + " x " +
                  std::to_string(height_twips));
  widget.set_size_request(Px(width_twips), Px(height_twips));
}

// Width and height come from the size request, not the allocation, so this reports what Place or
// Resize asked for. The position is read from the Fixed's child properties and stays 0, 0 when the
// parent is not a Gtk::Fixed.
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

// The control is placed before the handler is checked, so a control that takes no click is already
// in the container when Failure is thrown; with an empty slot, only placing happens.
void PlaceControl(Gtk::Fixed& container, Gtk::Widget& control, const Rect& twips,
                  const sigc::slot<void()>& click) {
  Place(container, control, twips);
  if (!click) return;
  if (auto* button = dynamic_cast<Gtk::Button*>(&control))
    button->signal_clicked().connect(click);
  else if (auto* clickable = dynamic_cast<Clickable*>(&control))
    clickable->signal_click().connect(click);
  else if (auto* label = dynamic_cast<ClickableLabel*>(&control))
    label->signal_click().connect(click);
  else
    throw Failure("a control that takes no click was given a click handler");
}

// Reads column 0 of each row, where ComboBoxText keeps its text; an empty box gives an empty
// vector.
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

Glib::RefPtr<Atk::Object> ShownFixed::get_accessible_vfunc() {
  return accessible_.For(*this);
}

// Keeps Gtk::Fixed's natural width but asks for no minimum, so the area can be given less room
// than its children and clips them.
void ClipArea::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Fixed::get_preferred_width_vfunc(minimum, natural);
  minimum = 0;
}

void ClipArea::get_preferred_height_vfunc(int& minimum, int& natural) const {
  Gtk::Fixed::get_preferred_height_vfunc(minimum, natural);
  minimum = 0;
}

// Pins a scrolled window at its top left. Scroll events are consumed before the default handler
// runs, and any change to either adjustment is set back to its lower bound.
void HoldStill(Gtk::ScrolledWindow& frame) {
  frame.set_kinetic_scrolling(false);
  frame.signal_scroll_event().connect([](GdkEventScroll*) { return true; }, false);
  for (const auto& adjustment : {frame.get_hadjustment(), frame.get_vadjustment()}) {
    Gtk::Adjustment* moved = adjustment.get();
    adjustment->signal_value_changed().connect([moved] {
      // The comparison stops setting the value from re-entering this handler once it is at the
      // lower bound.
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

namespace {

// A click is a left press and a left release over the control, in its own coordinates.
bool StartsClick(const GdkEventButton* event) {
  // Only a single left press counts; double and triple presses have other event types and start
  // nothing.
  return event->button == 1 && event->type == GDK_BUTTON_PRESS;
}
bool EndsClick(const GdkEventButton* event, bool pressed, const Gtk::Widget& control) {
  // A release after the pointer has left the control's area does not click.
  const bool inside = event->x >= 0 && event->y >= 0 && event->x < control.get_allocated_width() &&
                      event->y < control.get_allocated_height();
  return event->button == 1 && pressed && inside;
}

}  // namespace

// An event box gets neither button nor key events unless it asks for them.
Clickable::Clickable() {
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  // An action answers at once; its command runs from the main loop, as a click's does.
  accessible_.click = [this] { Glib::signal_idle().connect_once(sigc::mem_fun(*this, &Clickable::Click)); };
}

bool Clickable::on_button_press_event(GdkEventButton* event) {
  if (StartsClick(event)) pressed_ = true;
  return Gtk::EventBox::on_button_press_event(event);
}

// pressed_ is cleared on every release, so a release without its press, or a second release,
// clicks nothing; releases are always consumed.
bool Clickable::on_button_release_event(GdkEventButton* event) {
  const bool was_pressed = pressed_;
  pressed_ = false;
  if (EndsClick(event, was_pressed, *this)) click_.emit();
  return true;
}

bool Clickable::on_key_press_event(GdkEventKey* event) {
  // Every modifier but Shift counts as held: Shift+Space still clicks, while Ctrl+Enter goes on to
  // the event box.
  const guint held = event->state & gtk_accelerator_get_default_mod_mask() & ~GDK_SHIFT_MASK;
  switch (event->keyval) {
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      // Only when the control itself has the focus; Click then runs at once, unlike the accessible
      // action, which goes through the idle loop.
      if (held != 0 || !is_focus()) break;
      Click();
      return true;
    default:
      break;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

// The child is drawn first and the focus ring last, over the whole allocation, so the ring stays
// on top.
bool Clickable::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  Gtk::EventBox::on_draw(cr);
  // Over the picture or the caption, inside the control's own place.
  if (has_visible_focus())
    get_style_context()->render_focus(cr, 0, 0, get_allocated_width(), get_allocated_height());
  return true;
}

Glib::RefPtr<Atk::Object> Clickable::get_accessible_vfunc() {
  return accessible_.For(*this);
}

// A label has no window of its own; these events arrive through the input-only window made in
// on_realize.
ClickableLabel::ClickableLabel() {
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
}

// The input-only window lies over the label's allocation in the parent window's coordinates and
// takes the label's event mask. Registering it sends its events to this widget.
void ClickableLabel::on_realize() {
  Gtk::Label::on_realize();
  const Gtk::Allocation place = get_allocation();
  GdkWindowAttr attributes{};
  attributes.window_type = GDK_WINDOW_CHILD;
  attributes.wclass = GDK_INPUT_ONLY;
  attributes.x = place.get_x();
  attributes.y = place.get_y();
  attributes.width = place.get_width();
  attributes.height = place.get_height();
  attributes.event_mask = static_cast<int>(get_events());
  input_ = gdk_window_new(gtk_widget_get_parent_window(GTK_WIDGET(gobj())), &attributes,
                          GDK_WA_X | GDK_WA_Y);
  gtk_widget_register_window(GTK_WIDGET(gobj()), input_);
}

// The input window goes before the label unrealizes, while the parent window it lives in still
// exists.
void ClickableLabel::on_unrealize() {
  if (input_ != nullptr) {
    gtk_widget_unregister_window(GTK_WIDGET(gobj()), input_);
    gdk_window_destroy(input_);
    input_ = nullptr;
  }
  Gtk::Label::on_unrealize();
}

// Shown after the label maps and hidden before it unmaps, so it takes no input while the label is
// off screen.
void ClickableLabel::on_map() {
  Gtk::Label::on_map();
  if (input_ != nullptr) gdk_window_show(input_);
}

void ClickableLabel::on_unmap() {
  if (input_ != nullptr) gdk_window_hide(input_);
  Gtk::Label::on_unmap();
}

// The input window follows each allocation; before realize there is none to move.
void ClickableLabel::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Label::on_size_allocate(allocation);
  if (input_ != nullptr)
    gdk_window_move_resize(input_, allocation.get_x(), allocation.get_y(), allocation.get_width(),
                           allocation.get_height());
}

// Presses are consumed here and never reach Gtk::Label's own handler.
bool ClickableLabel::on_button_press_event(GdkEventButton* event) {
  if (StartsClick(event)) pressed_ = true;
  return true;
}

bool ClickableLabel::on_button_release_event(GdkEventButton* event) {
  const bool was_pressed = pressed_;
  pressed_ = false;
  if (EndsClick(event, was_pressed, *this)) click_.emit();
  return true;
}

// Each change of the label's text is announced, except one made through SetQuietText.
StatusLabel::StatusLabel() {
  property_label().signal_changed().connect([this] {
    if (!quiet_) accessible_.Announce(get_text());
  });
}

// The label's change signal fires inside set_text, so quiet_ only needs to hold for that call.
void StatusLabel::SetQuietText(const std::string& text) {
  quiet_ = true;
  set_text(text);
  quiet_ = false;
}

Glib::RefPtr<Atk::Object> StatusLabel::get_accessible_vfunc() {
  return accessible_.For(*this);
}

// Without a window of its own it only catches input over its area; its accessible is marked
// redundant so that assistive technologies pass over it.
ClickArea::ClickArea() {
  set_visible_window(false);
  atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(gobj())), ATK_ROLE_REDUNDANT_OBJECT);
}

namespace {

// The pictures decoded so far, by artwork and drawn size (0 x 0 for the natural size). Every window
// shows the same few pictures: each is decoded and scaled once, not again for each new window.
// Shared pixbufs are never changed.
Glib::RefPtr<Gdk::Pixbuf> Decoded(const std::string& artwork, int width_px = 0, int height_px = 0) {
  // A scaled size is made from the natural-size entry, so the first Decoded("a.png", 48, 48) adds
  // two entries: ("a.png", 0, 0) and the 48 x 48 copy. Map references stay valid across that
  // recursive insertion.
  static std::map<std::pair<std::string, std::pair<int, int>>, Glib::RefPtr<Gdk::Pixbuf>> decoded;
  auto& pixbuf = decoded[{artwork, {width_px, height_px}}];
  if (!pixbuf)
    pixbuf = width_px > 0
                 ? Decoded(artwork)->scale_simple(width_px, height_px, Gdk::INTERP_BILINEAR)
                 : Artwork(artwork);
  return pixbuf;
}

}  // namespace

Picture::Picture() {
  // A window of its own, so that the picture can carry its own pointer.
  set_visible_window(true);
  Style(*this, "picture");
  add(image_);
  // A scale factor of 2 or more switches to the @2x artwork, so the picture is redrawn whenever
  // the factor changes.
  property_scale_factor().signal_changed().connect([this] { Draw(); });
}

void Picture::SetArtwork(const std::string& artwork, Drawn drawn) {
  artwork_ = artwork;
  drawn_ = drawn;
  Draw();
}

void Picture::SetPointer(Gdk::CursorType pointer) {
  pointer_ = pointer;
}

// Only a stretched picture depends on the drawn size; a natural one is not redrawn.
void Picture::SetDrawnSize(int width_px, int height_px) {
  drawn_width_ = width_px;
  drawn_height_ = height_px;
  if (drawn_ == Drawn::Stretched) Draw();
}

namespace {
// "toolbar/back.png" at two pixels to a point is "toolbar/back@2x.png".
std::string AtTwice(const std::string& artwork) {
  const auto dot = artwork.rfind('.');
  return artwork.substr(0, dot) + "@2x" + artwork.substr(dot);
}
}  // namespace

// A scale factor of 3 still uses the @2x artwork. A stretched picture drawn at 24 x 24 with scale
// 2 decodes a 48 x 48 copy; until both drawn sizes are positive, it is shown at its natural size.
void Picture::Draw() {
  if (artwork_.empty()) return;
  const int scale = get_scale_factor() >= 2 ? 2 : 1;
  const std::string artwork = scale == 2 ? AtTwice(artwork_) : artwork_;
  const bool stretched = drawn_ == Drawn::Stretched && drawn_width_ > 0 && drawn_height_ > 0;
  Glib::RefPtr<Gdk::Pixbuf> pixels =
      stretched ? Decoded(artwork, drawn_width_ * scale, drawn_height_ * scale) : Decoded(artwork);
  if (scale == 1) {
    image_.set(pixels);
    return;
  }
  // A surface that knows its scale is drawn pixel for pixel; a pixbuf would be blown up.
  cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(pixels->gobj(), scale, nullptr);
  gtk_image_set_from_surface(image_.gobj(), surface);
  // The image holds its own reference to the surface, so ours is dropped.
  cairo_surface_destroy(surface);
}

// A cursor needs the picture's window, so a pointer set before realizing takes effect here;
// SetPointer itself changes no window that already exists.
void Picture::on_realize() {
  Clickable::on_realize();
  if (pointer_) get_window()->set_cursor(Gdk::Cursor::create(get_display(), *pointer_));
}

FramedLabel::FramedLabel(const std::string& caption) : label_(caption) {
  Style(*this, "framed");
  label_.set_justify(Gtk::JUSTIFY_CENTER);
  label_.set_halign(Gtk::ALIGN_CENTER);
  add(label_);
}

Strip::Strip(const char* style_class) {
  Style(*this, style_class);
  add(fixed_);
}

// Any running timeout is stopped first, so one Timer drives at most one tick; returning true keeps
// the tick repeating every interval_ms_.
void Timer::Start(const sigc::slot<void()>& tick) {
  Stop();
  tick_ = Glib::signal_timeout().connect(
      [tick] {
        tick();
        return true;
      },
      interval_ms_);
}

// Takes over only Tab and Shift+Tab, and only when an order is set; other directions and an empty
// order use Gtk::Fixed's own focus chain.
bool TabOrderFixed::on_focus(Gtk::DirectionType direction) {
  const bool forward = direction == Gtk::DIR_TAB_FORWARD;
  if (order_.empty() || (!forward && direction != Gtk::DIR_TAB_BACKWARD))
    return Gtk::Fixed::on_focus(direction);
  const int count = static_cast<int>(order_.size());
  const int step = forward ? 1 : -1;
  // The stop that holds the window's focus: the focused control, or one that holds it inside.
  Gtk::Widget* focus = nullptr;
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) focus = window->get_focus();
  const auto holder = std::find_if(order_.begin(), order_.end(), [focus](Gtk::Widget* stop) {
    return focus != nullptr && (focus == stop || focus->is_ancestor(*stop));
  });
  // With no stop holding the focus, the walk starts at the first stop going forward or the last
  // going back; otherwise it starts at the stop just past the holder in that direction.
  int at = forward ? 0 : count - 1;
  if (holder != order_.end()) {
    // A control that holds the focus inside it (a list in its frame, a prompt in the page) may
    // move it within itself first. One that has the focus itself is left: asked to take it
    // again, it would, while its window is not the active one.
    if (focus != *holder && (*holder)->child_focus(direction)) return true;
    at = static_cast<int>(holder - order_.begin()) + step;
  }
  // Each stop is offered the focus in turn, and one that declines is passed over; with three stops
  // and the focus in stop 1 going back, only stop 0 is tried.
  for (; at >= 0 && at < count; at += step)
    if (order_[at]->child_focus(direction)) return true;
  return false;  // past the last control: the window starts over
}

// g_type_class_peek does not create the class; GtkContainer's class exists for any tree view, so
// the call finds it.
void FocusKeepsSelectionView::on_grab_focus() {
  // A plain widget's focus grab, without the list view's step that selects the cursor row.
  GTK_WIDGET_CLASS(g_type_class_peek(GTK_TYPE_CONTAINER))->grab_focus(GTK_WIDGET(gobj()));
}

}  // namespace nimbrel
