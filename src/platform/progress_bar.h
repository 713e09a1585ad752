// The progress bar: narrow and tall, filling from the bottom up.
#pragma once

#include <gtkmm/drawingarea.h>
#include <gtkmm/fixed.h>

#include "platform/controls.h"
#include "platform/progress_rules.h"

namespace nimbrel {

class ProgressBar {
 public:
  // Placed in `container` at `place` (twips); shown, minimum 0, maximum 100, value 0.
  ProgressBar(Gtk::Fixed& container, const Rect& place);

  float Min() const { return range_.Min(); }
  float Max() const { return range_.Max(); }
  float Value() const { return range_.Value(); }
  // A maximum or value the bar does not accept throws Failure and changes nothing.
  void SetMax(float max);
  void SetValue(float value);

  void Show();
  void Hide();
  bool Visible() const;
  // Redraws the bar at once, without waiting for the window's next repaint.
  void Refresh();

  int Width() const { return place_.width; }
  int Left() const { return place_.left; }
  void SetLeft(int twips);

  Gtk::Widget& widget() { return bar_; }

 private:
  // Draws a trough in the theme's colours, filled from the bottom up to the fraction. Assistive
  // technologies see a progress bar with its value.
  class Bar : public Gtk::DrawingArea {
   public:
    void SetFraction(double fraction);
    OwnAccessible accessible{OwnAccessible::Kind::ProgressBar};

   protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override { return accessible.For(*this); }

   private:
    double fraction_ = 0;
  };

  Gtk::Fixed& container_;
  Bar bar_;
  ProgressRange range_;
  Rect place_;
};

}  // namespace nimbrel
