// The favorites window.
#pragma once

#include <gtkmm/window.h>

#include <memory>

namespace nimbrel {

class Application;

class frmFavorites : public Gtk::Window, public std::enable_shared_from_this<frmFavorites> {
 public:
  explicit frmFavorites(Application& app);
  void Form_Load();
  void Form_Unload();

 private:
  Application& app_;
};

}  // namespace nimbrel
