#include "platform/events.h"

#include <glib.h>

namespace nimbrel {

void DoEvents() {
  // Bounded, so a source that keeps itself pending cannot hold the caller forever.
  for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i)
    g_main_context_iteration(nullptr, FALSE);
}

}  // namespace nimbrel
