/*
 * Keeps a ProgressRange and a drawn Bar in step. Each setter changes the range first, and that
 * change throws before the drawing is touched. It then pushes the new fraction to the bar and
 * tells assistive technologies that the value moved. The bar sits at a twips place inside a
 * Gtk::Fixed through Place and MoveTo.
 */
#include "platform/progress_bar.h"

#include <gdkmm/general.h>
#include <gtkmm/stylecontext.h>

namespace nimbrel {

ProgressBar::ProgressBar(Gtk::Fixed& container, const Rect& place)
    : container_(container), place_(place) {
  Style(bar_, "load-progress");
  Place(container_, bar_, place_);
  bar_.SetFraction(range_.Fraction());
  bar_.accessible.value = [this] {
    return OwnAccessible::Value{range_.Min(), range_.Max(), range_.Value()};
  };
  bar_.show();
}

void ProgressBar::SetMax(float max) {
  range_.SetMax(max);
  bar_.SetFraction(range_.Fraction());
  bar_.accessible.ValueChanged();
}

void ProgressBar::SetValue(float value) {
  range_.SetValue(value);
  bar_.SetFraction(range_.Fraction());
  bar_.accessible.ValueChanged();
}

void ProgressBar::Show() {
  bar_.show();
}
void ProgressBar::Hide() {
  bar_.hide();
}
bool ProgressBar::Visible() const {
  return bar_.get_visible();
}

void ProgressBar::Refresh() {
  // The frame clock paints the queued area at its next frame, well ahead of a window repaint.
  bar_.queue_draw();
}

void ProgressBar::SetLeft(int twips) {
  place_.left = twips;
  MoveTo(container_, bar_, place_.left, place_.top);
}

void ProgressBar::Bar::SetFraction(double fraction) {
  // An equal fraction returns early, so setting the same value again queues no redraw.
  if (fraction == fraction_) return;
  fraction_ = fraction;
  queue_draw();
}

bool ProgressBar::Bar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto style = get_style_context();
  auto colour = [&](const char* name, const char* fallback) {
    Gdk::RGBA rgba;
    if (!style->lookup_color(name, rgba)) rgba.set(fallback);
    return rgba;
  };
  const Gdk::RGBA trough = colour("theme_base_color", "white");
  const Gdk::RGBA border = colour("borders", "grey");
  const Gdk::RGBA fill = colour("theme_selected_bg_color", "blue");
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  // The fill leaves one pixel of border at top and bottom. For example, height 42 and fraction 0.5
  // give filled 20, and the fill rectangle spans y 21 to 41.
  const double filled = (height - 2) * fraction_;

  Gdk::Cairo::set_source_rgba(cr, trough);
  cr->rectangle(0, 0, width, height);
  cr->fill();
  Gdk::Cairo::set_source_rgba(cr, fill);
  cr->rectangle(1, height - 1 - filled, width - 2, filled);
  cr->fill();
  Gdk::Cairo::set_source_rgba(cr, border);
  cr->set_line_width(1);
  // Half-pixel offsets put the one-pixel stroke on whole pixels instead of smearing it across two.
  cr->rectangle(0.5, 0.5, width - 1, height - 1);
  cr->stroke();
  return true;
}

}  // namespace nimbrel
