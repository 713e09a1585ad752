// The find prompt of a page: a small popover at the page's top-right corner with an entry,
// "Previous" and "Next", the number of matches and a close button.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

#include <string>
#include <vector>

typedef struct _WebKitFindController WebKitFindController;

namespace nimbrel {

class FindPrompt {
 public:
  // `page` is the view the prompt points at; `controller` is that view's find controller.
  FindPrompt(Gtk::Widget& page, WebKitFindController* controller);
  ~FindPrompt();
  FindPrompt(const FindPrompt&) = delete;
  FindPrompt& operator=(const FindPrompt&) = delete;

  // Shows the prompt with the last text selected, and searches for it again.
  void Open();
  // Hides the prompt and clears the highlighted matches.
  void Close();
  bool IsOpen() const;

  // Moves to the next or previous match, wrapping around at the ends.
  void Next();
  void Previous();

  Gtk::Entry& entry() { return entry_; }
  // "", "No matches", "1 match", "3 matches".
  std::string Status() const { return status_.get_text(); }

 private:
  void Search();
  bool OnEntryKey(GdkEventKey* event);
  void ShowCount(unsigned count);

  WebKitFindController* controller_;
  Gtk::Popover popover_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Entry entry_;
  Gtk::Button previous_{"Previous"};
  Gtk::Button next_{"Next"};
  Gtk::Label status_;
  Gtk::Button close_;
  std::vector<unsigned long> handlers_;  // on the find controller
};

}  // namespace nimbrel
