// Classic controls on fixed places: pictures, click areas, framed labels, strips, and the
// general widgets the small windows share (timer, Tab order, list and label helpers).
#pragma once

#include <gtkmm/comboboxtext.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <sigc++/connection.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessible.h"

namespace nimbrel {

// A control's place and size in twips, relative to its container.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Puts `widget` into `container` at the place and size given in twips.
void Place(Gtk::Fixed& container, Gtk::Widget& widget, const Rect& twips);
// Moves a placed widget; a negative left is allowed (the control is then cut off).
void MoveTo(Gtk::Fixed& container, Gtk::Widget& widget, int left_twips, int top_twips);
// Gives a placed widget a new size. A negative size is refused with a Failure and the widget
// keeps the size it had.
void Resize(Gtk::Widget& widget, int width_twips, int height_twips);
// The place and size a widget has in its Gtk::Fixed, in twips (for the window's own rules).
Rect PlaceOf(Gtk::Widget& widget);

// Places `control` in `container` and, when `click` is given, binds a click on it (a button's
// or a Clickable's) to `click`.
void PlaceControl(Gtk::Fixed& container, Gtk::Widget& control, const Rect& twips,
                  const sigc::slot<void()>& click = {});

// One control of a small window: its place in twips and what a click on it runs (none: a
// click does nothing).
template <class Window>
struct ControlRow {
  Gtk::Widget& control;
  Rect place;
  void (Window::*click)();
};

// Places and connects a small window's controls from its table, in table order.
template <class Window>
void PlaceControls(Window& window, Gtk::Fixed& container,
                   std::initializer_list<ControlRow<Window>> rows) {
  for (const ControlRow<Window>& row : rows) {
    sigc::slot<void()> click;
    if (row.click != nullptr) click = sigc::mem_fun(window, row.click);
    PlaceControl(container, row.control, row.place, click);
  }
}

// The texts of a combo box's list, in list order.
std::vector<std::string> Items(Gtk::ComboBoxText& box);

// Adds a style class of the browser's stylesheet to a widget.
void Style(Gtk::Widget& widget, const char* style_class);

// A container of controls at fixed places that tells assistive technologies of the controls
// shown in it only: a hidden control is no control to them.
class ShownFixed : public Gtk::Fixed {
 protected:
  Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

 private:
  OwnAccessible accessible_{OwnAccessible::Kind::Panel};
};

// A fixed container whose Tab order is a given list of its controls, its own children or
// controls deeper inside, not their geometry. Controls not in the list are never a stop, and
// neither is a listed one that is hidden or cannot take the focus.
class TabOrderFixed : public ShownFixed {
 public:
  void SetTabOrder(std::vector<Gtk::Widget*> order) { order_ = std::move(order); }

 protected:
  bool on_focus(Gtk::DirectionType direction) override;

 private:
  std::vector<Gtk::Widget*> order_;
};

// A container of controls at fixed places that asks for no minimum size: the window around it
// may be made smaller than what it holds, which it then only clips. (A scrolled window would do
// as much at the cost of a viewport, which keeps an offscreen copy of all it shows.)
class ClipArea : public TabOrderFixed {
 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
};

// Keeps a scrolled window that only clips what it holds from ever scrolling: the wheel, a
// touchpad swipe and keys do not move its content, which stays at its top left.
void HoldStill(Gtk::ScrolledWindow& frame);

// Tells assistive technologies that a widget is a push button with this name.
void DescribeAsButton(Gtk::Widget& widget, const std::string& name);
// Gives a widget the name assistive technologies announce for it.
void DescribeAs(Gtk::Widget& widget, const std::string& name);

// Something that can be clicked with the left mouse button: a press and a release over it.
// Made focusable, it shows the focus inside its place (its size never changes) and Space or
// Enter on it clicks it. Assistive technologies see a push button without children, whose
// "click" action clicks it.
class Clickable : public Gtk::EventBox {
 public:
  Clickable();
  sigc::signal<void()>& signal_click() { return click_; }

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

 private:
  void Click() { click_.emit(); }

  sigc::signal<void()> click_;
  bool pressed_ = false;
  OwnAccessible accessible_{OwnAccessible::Kind::Button};
};

// A label that also takes clicks, drawn as any label is. A label has no window of its own and
// gets no mouse events; this one keeps an input-only window over its place.
class ClickableLabel : public Gtk::Label {
 public:
  ClickableLabel();
  sigc::signal<void()>& signal_click() { return click_; }

 protected:
  void on_realize() override;
  void on_unrealize() override;
  void on_map() override;
  void on_unmap() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  GdkWindow* input_ = nullptr;  // owned by the widget while it is realized, as GTK's own are
  sigc::signal<void()> click_;
  bool pressed_ = false;
};

// A label whose text never counts toward its size: the size request alone (its place in the
// control table) sizes it, and it still wraps or draws its text within that. Measuring a
// label's text (shaping it at every width asked about) is the dearest part of laying out a
// window, and GTK lays the whole window out again after every new text.
template <class Label>
class KeepsPlacedSize : public Label {
 public:
  using Label::Label;

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
  }
  void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
    minimum = natural = 0;
  }
  void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
    minimum = natural = 0;
  }
};

// The status label: it takes clicks, and assistive technologies see a status bar that announces
// each new text, except the texts shown quietly. New texts come every second while a file
// downloads and with every link the pointer passes, so the label never measures them: it
// keeps its place, and a text longer than a line wraps within it (the strip shows one line).
class StatusLabel : public KeepsPlacedSize<ClickableLabel> {
 public:
  StatusLabel();
  // Shows `text` without announcing it (what the pointer is over, say).
  void SetQuietText(const std::string& text);
  // What the status bar announced last.
  const std::string& Announced() const { return accessible_.text(); }

 protected:
  Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

 private:
  OwnAccessible accessible_{OwnAccessible::Kind::StatusBar};
  bool quiet_ = false;
};

// A click area: no picture, invisible, but it takes clicks. It lies under a control that runs
// the same command, which alone assistive technologies are told of.
class ClickArea : public Clickable {
 public:
  ClickArea();
};

// A picture of the browser's artwork that acts as a button. It shows nothing until it is given
// its artwork.
class Picture : public Clickable {
 public:
  enum class Drawn { NaturalSize, Stretched };
  Picture();
  // The artwork by its resource path, and how it is drawn.
  void SetArtwork(const std::string& artwork, Drawn drawn);
  // The pointer shown over the picture (the Stop picture shows the icon pointer).
  void SetPointer(Gdk::CursorType pointer);
  // The size the picture is drawn at (a stretched picture is scaled to it).
  void SetDrawnSize(int width_px, int height_px);
  Gtk::Image& image() { return image_; }

 protected:
  void on_realize() override;

 private:
  // Draws the artwork for the screen's scale: at two or more pixels to a point, from the
  // picture made at twice the pixels, at the same size in points.
  void Draw();

  std::string artwork_;
  Drawn drawn_ = Drawn::NaturalSize;
  int drawn_width_ = 0;
  int drawn_height_ = 0;
  Gtk::Image image_;
  std::optional<Gdk::CursorType> pointer_;
};

// A label with a single-line border and centred text that acts as a button.
class FramedLabel : public Clickable {
 public:
  explicit FramedLabel(const std::string& caption);
  Gtk::Label& label() { return label_; }

 private:
  Gtk::Label label_;
};

// A strip across the window: a coloured container of its own controls.
class Strip : public Gtk::EventBox {
 public:
  explicit Strip(const char* style_class);
  Gtk::Fixed& fixed() { return fixed_; }

 private:
  ShownFixed fixed_;
};

// A timer control: while running, calls its tick every `interval_ms` milliseconds.
class Timer {
 public:
  explicit Timer(unsigned interval_ms) : interval_ms_(interval_ms) {}
  ~Timer() { Stop(); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void Start(const sigc::slot<void()>& tick);
  void Stop() { tick_.disconnect(); }
  bool Enabled() const { return tick_.connected(); }
  unsigned Interval() const { return interval_ms_; }

 private:
  unsigned interval_ms_;
  sigc::connection tick_;
};

// A one-column list that takes the focus without selecting a row: what is selected stays the
// user's choice (a list view would otherwise select its first row on focus).
class FocusKeepsSelectionView : public Gtk::TreeView {
 protected:
  void on_grab_focus() override;
};

// A label that keeps the size it was placed at even when its text would ask for more; the
// text is then drawn past the edge rather than growing the control.
using FixedSizeLabel = KeepsPlacedSize<Gtk::Label>;

}  // namespace nimbrel
