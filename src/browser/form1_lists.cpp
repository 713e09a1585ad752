// The browser window's lists: the quick favorites list, the history hand-off, and Clear.
#include <utility>
#include <vector>

#include "app.h"
#include "browser/form1.h"
#include "favorites/list_files.h"
#include "platform/failure.h"
#include "platform/message_box.h"

namespace nimbrel {

namespace {
std::string InApplicationFolder(const Application& app, const std::string& name) {
  return app.folders().application + "/" + name;
}
}  // namespace

void form1::FillQuickFavorites() {
  bool styled = false;
  ReadItems(InApplicationFolder(app_, kFavoritesFile), [&](const std::string& item) {
    if (!std::exchange(styled, true)) {
      // Popping up as a menu, the box would keep a menu item per entry and search them all as
      // each entry is set: filling it would take time growing with the square of the count
      // (minutes for a long file). As a list it fills in linear time; the box is never shown,
      // so its look does not matter. Its style is brought up to date at once, before it fills
      // (and only then: it costs a new window half a millisecond).
      Style(Combo2, "quick-list");
      g_signal_emit_by_name(Combo2.gobj(), "style-updated");
    }
    Try([&] { Combo2.append(DisplayText(item)); });
  });
}

// The history file's items are suggested by the address box as the user types.
void form1::HandOverHistory() {
  ReadItems(InApplicationFolder(app_, "history.txt"),
            [&](const std::string& item) { history_items_.push_back(item); });
}

void form1::Label4_Click() {
  if (app_.messages().Show("Are you sure you want to delete your favorites?", Buttons::YesNo,
                           Icon::Question, "Delete Favorites") != IDYES)
    return;
  app_.ClearFavorites([this] {
    // Emptied while detached: a box with no item chosen raises its change for every row taken
    // out of its list, and only the new text below is to raise one.
    const auto quick_list = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(Combo2.get_model());
    Combo2.unset_model();
    quick_list->clear();
    Combo2.set_model(quick_list);
    // Raises Combo2_Change at once, before the outcome is shown.
    Combo2.get_entry()->set_text("Bookmarks");
  });
}

void form1::Image17_Click() {
  Label4_Click();
}

// Only the highlighted part of the box's text is sent; with nothing highlighted, an empty address.
void form1::Combo2_Change() {
  Glib::ustring selected;
  int start = 0;
  int end = 0;
  Gtk::Entry& edit = *Combo2.get_entry();
  if (edit.get_selection_bounds(start, end)) selected = edit.get_text().substr(start, end - start);
  WebBrowser1.Navigate(selected);
}

void form1::AddToFavorites() {
  // The page this window shows, whatever its address box holds.
  const std::string address = WebBrowser1.LocationURL();
  if (address.empty()) return;
  try {
    app_.AddFavorite(address);
  } catch (const Failure& failure) {
    app_.messages().Show(failure.what(), Buttons::OK, Icon::Error, kAppTitle);
    return;
  }
  lblStatus.set_text("Added to favorites: " + address);
}

}  // namespace nimbrel
