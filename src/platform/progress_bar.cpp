#include "platform/progress_bar.h"

namespace nimbrel {

ProgressBar::ProgressBar(Gtk::Fixed& container, const Rect& place)
    : container_(container), place_(place) {
  bar_.set_orientation(Gtk::ORIENTATION_VERTICAL);
  bar_.set_inverted(true);  // fills from the bottom up
  Style(bar_, "load-progress");
  Place(container_, bar_, place_);
  ShowRange();
  bar_.show();
}

void ProgressBar::SetMax(float max) {
  range_.SetMax(max);
  ShowRange();
}

void ProgressBar::SetValue(float value) {
  range_.SetValue(value);
  ShowRange();
}

void ProgressBar::Show() { bar_.show(); }
void ProgressBar::Hide() { bar_.hide(); }
bool ProgressBar::Visible() const { return bar_.get_visible(); }

void ProgressBar::Refresh() {
  // The frame clock paints the queued area at its next frame, well ahead of a window repaint.
  bar_.queue_draw();
}

void ProgressBar::SetLeft(int twips) {
  place_.left = twips;
  MoveTo(container_, bar_, place_.left, place_.top);
}

void ProgressBar::ShowRange() { bar_.set_fraction(range_.Fraction()); }

}  // namespace nimbrel
