// Classic controls on fixed places: pictures, click areas, framed labels and strips.
#pragma once

#include <gtkmm/comboboxtext.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>
#include <string>
#include <vector>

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

// The texts of a combo box's list, in list order.
std::vector<std::string> Items(Gtk::ComboBoxText& box);

// Adds a style class of the browser's stylesheet to a widget.
void Style(Gtk::Widget& widget, const char* style_class);

// Keeps a scrolled window that only clips what it holds from ever scrolling: the wheel, a
// touchpad swipe and keys do not move its content, which stays at its top left.
void HoldStill(Gtk::ScrolledWindow& frame);

// Tells assistive technologies that a widget is a push button with this name.
void DescribeAsButton(Gtk::Widget& widget, const std::string& name);
// Gives a widget the name assistive technologies announce for it.
void DescribeAs(Gtk::Widget& widget, const std::string& name);

// Something that can be clicked with the left mouse button: a press and a release over it.
class Clickable : public Gtk::EventBox {
 public:
  Clickable();
  sigc::signal<void()>& signal_click() { return click_; }

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  sigc::signal<void()> click_;
  bool pressed_ = false;
};

// A click area: no picture, invisible, but it takes clicks.
class ClickArea : public Clickable {
 public:
  ClickArea();
};

// A picture of the browser's artwork that acts as a button.
class Picture : public Clickable {
 public:
  enum class Drawn { NaturalSize, Stretched };
  Picture(const std::string& artwork, Drawn drawn, const std::string& tooltip);
  // The pointer shown over the picture (the Stop picture shows the icon pointer).
  void SetPointer(Gdk::CursorType pointer);
  // The size the picture is drawn at (a stretched picture is scaled to it).
  void SetDrawnSize(int width_px, int height_px);
  Gtk::Image& image() { return image_; }

 protected:
  void on_realize() override;

 private:
  Glib::RefPtr<Gdk::Pixbuf> original_;
  Drawn drawn_;
  Gtk::Image image_;
  std::optional<Gdk::CursorType> pointer_;
};

// A label with a single-line border and centred text that acts as a button.
class FramedLabel : public Clickable {
 public:
  FramedLabel(const std::string& caption, const std::string& tooltip);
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
  Gtk::Fixed fixed_;
};

}  // namespace nimbrel
