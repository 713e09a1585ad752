// The help window.
#pragma once

#include <gtkmm/window.h>

#include <memory>

namespace nimbrel {

class Application;

class frmhelp : public Gtk::Window, public std::enable_shared_from_this<frmhelp> {
 public:
  explicit frmhelp(Application& app);

 protected:
  bool on_delete_event(GdkEventAny* event) override;

 private:
  Application& app_;
};

}  // namespace nimbrel
