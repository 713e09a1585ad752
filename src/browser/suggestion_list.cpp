/*
 * Keeps a pop-up window of kMost rows under the entry, all built once in the constructor; Show
 * fills the first rows, hides the rest and places the window below the box. shown_ and chosen_ are
 * the state every method shares: Choose moves chosen_ through the shown rows and none, Mark paints
 * that choice, and Close empties both. A click on a row closes the list before go_ is called with
 * that row's address.
 */
#include "browser/suggestion_list.h"

#include <gdkmm/window.h>

#include <algorithm>

#include "platform/controls.h"
#include "platform/failure.h"

namespace nimbrel {

namespace {
// The list is at least this wide, in pixels, when the box is narrower: titles need the room.
constexpr int kNarrowest = 480;
}  // namespace

SuggestionList::SuggestionList(Gtk::Entry& box, std::function<void(const std::string&)> go)
    : box_(box), go_(std::move(go)) {
  window_.set_type_hint(Gdk::WINDOW_TYPE_HINT_DROPDOWN_MENU);
  window_.set_resizable(false);
  Style(window_, "suggestions");
  window_.add(column_);
  for (std::size_t at = 0; at < kMost; ++at) {
    Line& row = rows_[at];
    for (Gtk::Label* label : {&row.title, &row.address}) {
      label->set_xalign(0);
      label->set_ellipsize(Pango::ELLIPSIZE_END);
      label->set_single_line_mode(true);
    }
    Style(row.address, "suggestion-address");
    row.lines.pack_start(row.title, Gtk::PACK_SHRINK);
    row.lines.pack_start(row.address, Gtk::PACK_SHRINK);
    row.area.add(row.lines);
    Style(row.area, "suggestion");
    row.area.signal_button_press_event().connect(
        [this, at](GdkEventButton* button) {
          // Only a single press of the first button counts; a row past shown_ is hidden, and the
          // index check keeps a press on it from reading past the vector.
          if (button->button != 1 || button->type != GDK_BUTTON_PRESS || at >= shown_.size())
            return false;
          // Copied first: Close clears shown_, so a reference into it would dangle by the time go_
          // runs.
          const std::string address = shown_[at].address;
          Close();
          Guarded([&] { go_(address); });
          return true;
        },
        false);
    column_.pack_start(row.area, Gtk::PACK_SHRINK);
  }
  column_.show_all();
}

void SuggestionList::Show(const std::vector<Suggestion>& suggestions) {
  if (suggestions.empty()) {
    Close();
    return;
  }
  shown_.assign(suggestions.begin(),
                suggestions.begin() + static_cast<long>(std::min(suggestions.size(), kMost)));
  for (std::size_t at = 0; at < kMost; ++at) {
    Line& row = rows_[at];
    if (at >= shown_.size()) {
      row.area.hide();
      continue;
    }
    const Suggestion& suggestion = shown_[at];
    // Without a title the address takes the title line and the second line is hidden, so the
    // address is not shown twice.
    row.title.set_text(suggestion.title.empty() ? suggestion.address : suggestion.title);
    row.address.set_text(suggestion.address);
    row.address.set_visible(!suggestion.title.empty());
    row.area.show();
  }
  Mark(-1);
  Place();
  if (!window_.get_visible()) {
    if (auto* top = dynamic_cast<Gtk::Window*>(box_.get_toplevel())) window_.set_transient_for(*top);
    window_.show();
  }
  // The window would otherwise keep the height it had for more rows; asking for 1×1 lets it shrink
  // to what the visible rows and Place's width request need.
  window_.resize(1, 1);  // as small as the rows shown
}

bool SuggestionList::Close() {
  if (!Open()) return false;
  window_.hide();
  shown_.clear();
  chosen_ = -1;
  return true;
}

const Suggestion* SuggestionList::Choose(int step) {
  if (shown_.empty()) return nullptr;
  const int count = static_cast<int>(shown_.size()) + 1;  // the suggestions and none
  // chosen_ runs from -1 (none) to size-1, so it is shifted up by one and wrapped over size+1
  // places; the outer modulo turns C++'s negative remainders positive. With three shown: from 2,
  // +1 gives 4 % 4 - 1 = -1; from -1, -1 gives ((-1 % 4) + 4) % 4 - 1 = 2.
  Mark(((chosen_ + 1 + step) % count + count) % count - 1);
  return chosen_ < 0 ? nullptr : &shown_[static_cast<std::size_t>(chosen_)];
}

void SuggestionList::Mark(int chosen) {
  chosen_ = chosen;
  for (std::size_t at = 0; at < kMost; ++at) {
    if (static_cast<int>(at) == chosen)
      rows_[at].area.set_state_flags(Gtk::STATE_FLAG_SELECTED, false);
    else
      rows_[at].area.unset_state_flags(Gtk::STATE_FLAG_SELECTED);
  }
}

void SuggestionList::Place() {
  Glib::RefPtr<Gdk::Window> under = box_.get_window();
  if (!under) return;
  int x = 0;
  int y = 0;
  under->get_origin(x, y);
  const Gtk::Allocation place = box_.get_allocation();
  // A box with a window of its own is placed in it from its corner.
  if (!box_.get_has_window()) {
    x += place.get_x();
    y += place.get_y();
  }
  window_.set_size_request(std::max(place.get_width(), kNarrowest), -1);
  window_.move(x, y + place.get_height());
}

}  // namespace nimbrel
