// The browser window's lists: the quick favorites list, the history hand-off, and Clear.
#include "app.h"
#include "browser/form1.h"
#include "favorites/list_files.h"
#include "platform/failure.h"

namespace nimbrel {

namespace {
std::string InApplicationFolder(const Application& app, const std::string& name) {
  return app.folders().application + "/" + name;
}
}  // namespace

void form1::FillQuickFavorites() {
  ReadItems(InApplicationFolder(app_, "favorites.fav"), [this](const std::string& item) {
    Try([&] { Combo2.append(DisplayText(item)); });
  });
}

void form1::HandOverHistory() {
  if (!history_) {
    history_columns_.add(history_text_);
    history_ = Gtk::ListStore::create(history_columns_);
    auto completion = Gtk::EntryCompletion::create();
    completion->set_model(history_);
    completion->set_text_column(history_text_);
    completion->set_inline_completion(true);
    completion->set_popup_single_match(true);
    Combo1.set_completion(completion);
  }
  ReadItems(InApplicationFolder(app_, "history.txt"), [this](const std::string& item) {
    Try([&] { (*history_->append())[history_text_] = DisplayText(item); });
  });
}

void form1::Label4_Click() {}
void form1::Image17_Click() { Label4_Click(); }
void form1::Combo2_Change() {}

}  // namespace nimbrel
