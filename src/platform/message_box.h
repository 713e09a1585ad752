// Modal message boxes with fixed texts.
#pragma once

#include <string>

namespace nimbrel {

// The application's title, carried by every box that names no other.
inline const std::string kAppTitle = "Nimbrel";

enum class Buttons { OK, YesNo };
enum class Icon { None, Information, Question, Error };

// Answer codes.
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // Shows the box and waits until the user closes it; returns the answer code.
  virtual int Show(const std::string& text, Buttons buttons, Icon icon,
                   const std::string& title) = 0;
};

// The real one: a modal Gtk::MessageDialog that runs its own loop while it waits.
class GtkMessageBox : public MessageBox {
 public:
  int Show(const std::string& text, Buttons buttons, Icon icon, const std::string& title) override;
};

}  // namespace nimbrel
