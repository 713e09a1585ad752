#include "help/frmhelp.h"

#include "app.h"

namespace nimbrel {

frmhelp::frmhelp(Application& app) : app_(app) { set_title("Nimbrel Help"); }

bool frmhelp::on_delete_event(GdkEventAny*) {
  app_.UnloadHelp();
  return true;
}

}  // namespace nimbrel
