#include "support/wait.h"

#include <glib.h>

namespace nimbrel::test {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A timeout source makes sure the blocking iteration wakes up to check the deadline.
  const guint tick = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  // Asked once a round and never again at the end: a condition may act (click until the page
  // takes the click), and one more asking would act once more.
  bool met = done();
  while (!met && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    met = done();
  }
  g_source_remove(tick);
  return met;
}

void RunPending() {
  for (int i = 0; i < 10000 && g_main_context_pending(nullptr); ++i)
    g_main_context_iteration(nullptr, FALSE);
}

}  // namespace nimbrel::test
