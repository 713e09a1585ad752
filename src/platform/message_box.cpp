#include "platform/message_box.h"

#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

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

}  // namespace

int GtkMessageBox::Show(const std::string& text, Buttons buttons, Icon icon,
                        const std::string& title) {
  Gtk::MessageDialog dialog(text, /*use_markup=*/false, TypeOf(icon),
                            buttons == Buttons::YesNo ? Gtk::BUTTONS_YES_NO : Gtk::BUTTONS_OK,
                            /*modal=*/true);
  dialog.set_title(title);
  dialog.set_position(Gtk::WIN_POS_CENTER);
  SetAppIcon(dialog);
  switch (dialog.run()) {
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

}  // namespace nimbrel
