#include "platform/message_box.h"

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <memory>

#include "platform/window_setup.h"

namespace nimbrel {

namespace {

Gtk::MessageType TypeOf(Icon icon) {
  switch (icon) {
    case Icon::Information:
      return Gtk::MESSAGE_INFO;
    case Icon::Question:
      return Gtk::MESSAGE_QUESTION;
    case Icon::Error:
      return Gtk::MESSAGE_ERROR;
    case Icon::None:
      break;
  }
  return Gtk::MESSAGE_OTHER;
}

std::unique_ptr<Gtk::MessageDialog> MakeDialog(const std::string& text, Buttons buttons, Icon icon,
                                               const std::string& title, bool modal) {
  auto dialog = std::make_unique<Gtk::MessageDialog>(
      text, /*use_markup=*/false, TypeOf(icon),
      buttons == Buttons::YesNo ? Gtk::BUTTONS_YES_NO : Gtk::BUTTONS_OK, modal);
  dialog->set_title(title);
  dialog->set_position(Gtk::WIN_POS_CENTER);
  SetAppIcon(*dialog);
  return dialog;
}

int AnswerOf(int response, Buttons buttons) {
  switch (response) {
    case Gtk::RESPONSE_YES:
      return IDYES;
    case Gtk::RESPONSE_NO:
      return IDNO;
    case Gtk::RESPONSE_OK:
      return IDOK;
    default:
      // Closed with Escape or the close box: No for a question, OK otherwise.
      return buttons == Buttons::YesNo ? IDNO : IDOK;
  }
}

// The window the user works in: a question shows over it. Dialogs (other questions, file
// choosers) do not count.
Gtk::Window* ActiveWindow() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels())
    if (window->get_visible() && window->is_active() &&
        dynamic_cast<Gtk::Dialog*>(window) == nullptr)
      return window;
  return nullptr;
}

// The dialog may be going from its own response signal: it is destroyed once that is over.
void Dispose(std::unique_ptr<Gtk::MessageDialog> dialog) {
  if (!dialog) return;
  dialog->hide();
  Glib::signal_idle().connect_once(
      [doomed = std::shared_ptr<Gtk::MessageDialog>(std::move(dialog))] {});
}

}  // namespace

int GtkMessageBox::Show(const std::string& text, Buttons buttons, Icon icon,
                        const std::string& title) {
  const auto dialog = MakeDialog(text, buttons, icon, title, /*modal=*/true);
  return AnswerOf(dialog->run(), buttons);
}

AskedBox GtkMessageBox::Ask(const std::string& text, Buttons buttons, Icon icon,
                            const std::string& title, std::function<void(int answer)> answered) {
  struct Asking {
    std::unique_ptr<Gtk::MessageDialog> dialog;
    std::function<void(int)> answered;
  };
  auto asking = std::make_shared<Asking>();
  asking->dialog = MakeDialog(text, buttons, icon, title, /*modal=*/false);
  asking->answered = std::move(answered);
  Gtk::MessageDialog& dialog = *asking->dialog;
  if (Gtk::Window* over = ActiveWindow()) {
    dialog.set_transient_for(*over);
    dialog.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  }
  dialog.signal_response().connect([weak = std::weak_ptr<Asking>(asking), buttons](int response) {
    const auto state = weak.lock();
    if (!state) return;
    Dispose(std::move(state->dialog));
    // Taken out first: the answer may drop the handle, and with it this state's last owner.
    if (auto answer = std::exchange(state->answered, nullptr)) answer(AnswerOf(response, buttons));
  });
  dialog.show();
  return AskedBox([asking] {
    asking->answered = nullptr;
    Dispose(std::move(asking->dialog));
  });
}

}  // namespace nimbrel
