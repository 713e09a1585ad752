// The search box: a phrase to the web-search service, and the list of phrases searched.
#include "browser/form1.h"
#include "browser/search.h"
#include "platform/failure.h"

namespace nimbrel {

void form1::cmbsearch_KeyDown(int /*KeyCode*/, int /*Shift*/) {
  // While the user types here, Enter belongs to the search.
  SetDefaultCommand(DefaultCommand::Search);
}

void form1::cmbsearch_KeyPress(int& KeyAscii) {
  if (KeyAscii == 13) {
    Search();
    KeyAscii = 0;
  }
}

void form1::cmdsearch_Click() {
  Search();
}
void form1::Label3_Click() {
  Search();
}
void form1::Image16_Click() {
  Search();
}

void form1::Search() {
  Try([&] { WebBrowser1.Navigate(QueryAddress(cmbsearch.get_entry()->get_text())); });
  Try([&] { cmbsearch.append(cmbsearch.get_entry()->get_text()); });
  Try([&] { cmbsearch.get_entry()->grab_focus(); });
}

}  // namespace nimbrel
