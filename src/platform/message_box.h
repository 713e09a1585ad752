// Message boxes with fixed texts: modal ones that wait for the answer, and questions asked
// without waiting.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace nimbrel {

// The application's title, carried by every box that names no other.
inline const std::string kAppTitle = "Nimbrel";

enum class Buttons { OK, YesNo };
enum class Icon { None, Information, Question, Error };

// Answer codes.
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A box shown by MessageBox::Ask. While the handle lives and the user has not answered, the box
// stays up; Withdraw, or the handle's end, takes it away unanswered, so that the one who asked
// can answer for the user. Once answered, the handle does nothing.
class [[nodiscard]] AskedBox {
 public:
  AskedBox() = default;
  explicit AskedBox(std::function<void()> withdraw) : withdraw_(std::move(withdraw)) {}
  ~AskedBox() { Withdraw(); }
  AskedBox(AskedBox&& other) noexcept : withdraw_(std::exchange(other.withdraw_, nullptr)) {}
  AskedBox& operator=(AskedBox&& other) noexcept {
    if (this != &other) {
      Withdraw();
      withdraw_ = std::exchange(other.withdraw_, nullptr);
    }
    return *this;
  }
  AskedBox(const AskedBox&) = delete;
  AskedBox& operator=(const AskedBox&) = delete;

  void Withdraw() {
    if (auto withdraw = std::exchange(withdraw_, nullptr)) withdraw();
  }

 private:
  std::function<void()> withdraw_;
};

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  // Shows the box and waits until the user closes it; returns the answer code.
  virtual int Show(const std::string& text, Buttons buttons, Icon icon,
                   const std::string& title) = 0;
  // Shows the box and returns at once. `answered` gets the answer code when the user closes
  // the box, from the main loop, at most once; it may drop the handle. Closing the box without
  // a button answers No to a question, OK otherwise.
  virtual AskedBox Ask(const std::string& text, Buttons buttons, Icon icon,
                       const std::string& title, std::function<void(int answer)> answered) = 0;
};

// The real one: a Gtk::MessageDialog. Show runs it modal, with its own loop while it waits; Ask
// shows it beside the windows, which stay usable, over the active window where there is one.
class GtkMessageBox : public MessageBox {
 public:
  int Show(const std::string& text, Buttons buttons, Icon icon, const std::string& title) override;
  AskedBox Ask(const std::string& text, Buttons buttons, Icon icon, const std::string& title,
               std::function<void(int answer)> answered) override;
};

}  // namespace nimbrel
