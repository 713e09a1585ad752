// The help window: what each toolbar picture does, and the shortcut keys. It only shows.
#pragma once

#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace nimbrel {

class Application;

class frmhelp : public Gtk::Window, public std::enable_shared_from_this<frmhelp> {
 public:
  explicit frmhelp(Application& app);

  // A toolbar picture and what it does: the browser window's artwork and tooltip for it.
  struct Row {
    Row(const std::string& artwork, const std::string& tooltip, Picture::Drawn drawn,
        const std::string& caption);
    Picture picture;
    FixedSizeLabel text;
  };

  FixedSizeLabel lblTitle;
  // Rows 1 to 7 of each column, top first.
  std::vector<std::unique_ptr<Row>> left;
  std::vector<std::unique_ptr<Row>> right;
  std::array<Gtk::Separator, 7> lines;
  FixedSizeLabel lblShortcutKeys{"Shortcut Keys"};
  std::vector<std::unique_ptr<FixedSizeLabel>> shortcuts;

 protected:
  bool on_delete_event(GdkEventAny* event) override;

 private:
  Application& app_;
  // The client area. It scrolls nothing; it cuts off what lies past the window's edge (two
  // lines run beyond it) instead of widening the window.
  Gtk::ScrolledWindow frame_;
  Gtk::Fixed client_;
};

}  // namespace nimbrel
