// What assistive technologies are told of the controls we draw ourselves: pictures and labels
// that act as buttons, containers that list only what is shown, the progress bar and the status
// label. The toolkit asks a widget for its accessible each time; a control of ours answers with
// one of these, made on first use and kept with the control.
#pragma once

#include <atk/atk.h>
#include <atkmm/object.h>
#include <gtkmm/widget.h>

#include <functional>
#include <string>

namespace nimbrel {

class OwnAccessible {
 public:
  enum class Kind {
    Button,       // a push button without children, whose "click" action runs `click`
    Panel,        // a container that lists only the children that are shown
    ProgressBar,  // a progress bar whose value `value` gives
    StatusBar,    // a status bar whose text is what it announced last
  };
  explicit OwnAccessible(Kind kind) : kind_(kind) {}
  // The accessible is told it has no widget any more; the widget's object keeps it to its end.
  ~OwnAccessible();
  OwnAccessible(const OwnAccessible&) = delete;
  OwnAccessible& operator=(const OwnAccessible&) = delete;

  // The accessible of `widget`, made on first use.
  Glib::RefPtr<Atk::Object> For(Gtk::Widget& widget);
  // Whether the accessible has been made (nobody asked yet: no one listens).
  bool Made() const { return object_ != nullptr; }

  // Button: what its action runs. It runs from the main loop, after the action has answered,
  // as a click does: a command that opens a message box keeps nobody waiting.
  std::function<void()> click;
  // Progress bar: its minimum, maximum and value.
  struct Value {
    double minimum = 0;
    double maximum = 0;
    double value = 0;
  };
  std::function<Value()> value;
  // Progress bar: tells listeners the value has changed.
  void ValueChanged();
  // Status bar: makes `text` its text and announces it (text removed, text inserted).
  void Announce(const std::string& text);
  const std::string& text() const { return text_; }

 private:
  Kind kind_;
  AtkObject* object_ = nullptr;
  std::string text_;
};

}  // namespace nimbrel
