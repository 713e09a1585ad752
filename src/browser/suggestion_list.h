// The list of suggestions that opens under the address box as the user types: a window of its
// own beside the browser window, which keeps the keyboard.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace nimbrel {

// One address the list offers, with the page's title when it is known.
struct Suggestion {
  std::string address;
  std::string title;
};

class SuggestionList {
 public:
  static constexpr std::size_t kMost = 8;

  // `go` runs when a suggestion is clicked, with its address.
  SuggestionList(Gtk::Entry& box, std::function<void(const std::string& address)> go);
  SuggestionList(const SuggestionList&) = delete;
  SuggestionList& operator=(const SuggestionList&) = delete;

  // Shows up to kMost suggestions under the box, none chosen; with none, closes.
  void Show(const std::vector<Suggestion>& suggestions);
  // Closes the list; false when it was not open.
  bool Close();
  bool Open() const { return window_.get_visible(); }

  // The next (+1) or previous (-1) suggestion is chosen, going round through none: its
  // address, or nothing when none is chosen now.
  const Suggestion* Choose(int step);
  int Chosen() const { return chosen_; }

  // What the list shows, and each suggestion's row (a click on it goes).
  const std::vector<Suggestion>& Shown() const { return shown_; }
  Gtk::Widget& Row(std::size_t at) { return rows_[at].area; }
  Gtk::Window& window() { return window_; }

 private:
  struct Line {
    Gtk::EventBox area;
    Gtk::Box lines{Gtk::ORIENTATION_VERTICAL};
    Gtk::Label title;
    Gtk::Label address;
  };
  void Place();
  void Mark(int chosen);

  Gtk::Entry& box_;
  std::function<void(const std::string&)> go_;
  Gtk::Window window_{Gtk::WINDOW_POPUP};
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  std::array<Line, kMost> rows_;
  std::vector<Suggestion> shown_;
  int chosen_ = -1;
};

}  // namespace nimbrel
