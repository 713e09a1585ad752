#include "favorites/frmFavorites.h"

#include "app.h"

namespace nimbrel {

frmFavorites::frmFavorites(Application& app) : app_(app) { set_title("Nimbrel - Favorites"); }

void frmFavorites::Form_Load() {}

void frmFavorites::Form_Unload() {}

}  // namespace nimbrel
