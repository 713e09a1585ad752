// The settings window: the start-up page, its box and three buttons.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include <memory>

namespace nimbrel {

class Application;

class frmSettings : public Gtk::Window, public std::enable_shared_from_this<frmSettings> {
 public:
  explicit frmSettings(Application& app);

  // The load step: stretch the line, fill the box from the settings store.
  void Form_Load();

  // The start-up page: the box's current text; empty means none.
  std::string StartupPage() const { return txtStartupPage.get_text(); }

  void cmdBlank_Click();
  void cmdSaveSettings_Click();
  void cmdCancel_Click();

  Gtk::Label lblStartupPage{"Start-Up Page:"};
  Gtk::Entry txtStartupPage;
  Gtk::Separator Line1{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button cmdSaveSettings{"Save Settings"};
  Gtk::Button cmdBlank{"Use Blank"};
  Gtk::Button cmdCancel{"Exit"};

 protected:
  bool on_delete_event(GdkEventAny* event) override;

 private:
  // The window's outer width in twips, frame included (the client width before it is shown).
  int OuterWidth() const;

  Application& app_;
  Gtk::Fixed client_;
};

}  // namespace nimbrel
