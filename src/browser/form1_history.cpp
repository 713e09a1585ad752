// What the browser window remembers for the user: the pages it shows go into the history, the
// address box suggests from the history and the lists, Clear History forgets, and each site
// keeps its zoom.
#include <glib.h>

#include <algorithm>
#include <set>

#include "app.h"
#include "browser/form1.h"
#include "favorites/list_files.h"
#include "history/history_store.h"
#include "platform/failure.h"

namespace nimbrel {

void form1::ConnectHistory() {
  // What the user types is looked up at once; what the window or a chosen suggestion puts
  // into the box is not.
  Combo1.signal_changed().connect([this] {
    if (setting_address_) AddressSuggestions.Close();
    if (setting_address_ || choosing_ || !Combo1.is_focus()) return;
    SuggestAddresses();
  });
  Combo1.signal_key_press_event().connect(
      [this](GdkEventKey* key) {
        if (!AddressSuggestions.Open()) return false;
        switch (key->keyval) {
          case GDK_KEY_Down:
          case GDK_KEY_KP_Down:
            ChooseSuggestion(1);
            return true;
          case GDK_KEY_Up:
          case GDK_KEY_KP_Up:
            ChooseSuggestion(-1);
            return true;
          default:
            return false;
        }
      },
      false);
  // The lists are read again each time the box takes the focus: the favorites may have changed.
  Combo1.signal_focus_in_event().connect(
      [this](GdkEventFocus*) {
        favorite_items_.reset();
        return false;
      },
      false);
  Combo1.signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        AddressSuggestions.Close();
        return false;
      },
      false);
  // A first click in the box selects its whole text, so that what is typed replaces it.
  Combo1.signal_button_press_event().connect(
      [this](GdkEventButton* button) {
        if (Combo1.has_focus() || button->button != 1 || button->type != GDK_BUTTON_PRESS)
          return false;
        Combo1.grab_focus();
        Combo1.select_region(0, -1);
        return true;
      },
      false);
}

void form1::SuggestAddresses() {
  const std::string typed = Combo1.get_text();
  typed_ = typed;
  AddressSuggestions.Show(SuggestionsFor(typed));
}

std::vector<Suggestion> form1::SuggestionsFor(const std::string& typed) {
  std::vector<Suggestion> suggestions;
  const std::vector<std::string> words = WordsOf(typed);
  if (words.empty()) return suggestions;
  std::set<std::string> offered;
  const auto offer = [&](const std::string& address, const std::string& title) {
    if (suggestions.size() < SuggestionList::kMost && offered.insert(address).second)
      suggestions.push_back({address, title});
  };
  if (HistoryStore* history = app_.history())
    for (const HistoryPage& page : history->Suggest(typed, SuggestionList::kMost))
      offer(page.address, page.title);
  if (!favorite_items_) {
    favorite_items_.emplace();
    // The favorites window's list, then the application folder's, read as each is read there.
    Try([&] { ReadLines(app_.folders().working() + "/" + kFavoritesFile, *favorite_items_); });
    ReadItems(app_.folders().application + "/" + kFavoritesFile,
              [&](const std::string& item) { favorite_items_->push_back(item); });
  }
  for (const auto* items : {&*favorite_items_, &history_items_})
    for (const std::string& item : *items) {
      if (suggestions.size() >= SuggestionList::kMost) return suggestions;
      if (MatchesWords(words, item, "")) offer(DisplayText(item), "");
    }
  return suggestions;
}

void form1::ChooseSuggestion(int step) {
  const Suggestion* chosen = AddressSuggestions.Choose(step);
  // The chosen address stands in the box, so Enter goes there; none chosen brings back what
  // was typed.
  choosing_ = true;
  Combo1.set_text(chosen != nullptr ? chosen->address : typed_);
  Combo1.set_position(-1);
  choosing_ = false;
}

HistoryStore* form1::HistoryFor(const std::string& address) {
  HistoryStore* history = app_.history();
  if (history == nullptr || WebBrowser1.ShowsOwnPage() || WebBrowser1.Private() ||
      !Recordable(address))
    return nullptr;
  return history;
}

void form1::RecordVisit() {
  const std::string address = WebBrowser1.LocationURL();
  if (HistoryStore* history = HistoryFor(address))
    history->Record(address, WebBrowser1.LocationName(), g_get_real_time() / G_USEC_PER_SEC);
}

void form1::RecordTitle() {
  const std::string address = WebBrowser1.LocationURL();
  if (HistoryStore* history = HistoryFor(address))
    history->Retitle(address, WebBrowser1.LocationName());
}

void form1::Image8_Click() {
  if (app_.messages().Show("Clear the history of visited pages?", Buttons::YesNo, Icon::Question,
                           kAppTitle) != IDYES)
    return;
  if (HistoryStore* history = app_.history()) history->Clear();
  AddressSuggestions.Close();
  lblStatus.set_text("History cleared");
}

void form1::ApplySiteZoom() {
  const std::string site = SiteOf(WebBrowser1.LocationURL());
  const bool same_site = std::exchange(zoom_site_, site) == site;
  HistoryStore* history = app_.history();
  const std::optional<double> kept = history ? history->Zoom(site) : std::nullopt;
  // A private window keeps its own zoom on a site none was kept for, until it leaves the site.
  if (kept)
    WebBrowser1.SetZoom(*kept);
  else if (!(same_site && WebBrowser1.Private()))
    WebBrowser1.SetZoom(1.0);
}

void form1::ZoomTo(double factor) {
  WebBrowser1.SetZoom(factor);
  HistoryStore* history = app_.history();
  if (history == nullptr || WebBrowser1.Private()) return;
  zoom_site_ = SiteOf(WebBrowser1.LocationURL());
  history->SetZoom(zoom_site_, factor);  // 100 % forgets the site's zoom
}

}  // namespace nimbrel
