#include "platform/failure.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace nimbrel {

namespace {
// A step that fails in ever new ways (a message naming a changing file, say) must fill neither
// the log nor the memory.
constexpr std::size_t kKindsTraced = 100;
}  // namespace

void TraceSkippedStep(const char* what) noexcept {
  static std::mutex guard;
  static std::set<std::string> traced;
  static bool told_of_more = false;
  if (what == nullptr) what = "unknown exception";
  try {
    const std::lock_guard lock(guard);
    const std::string kind = what;
    if (traced.count(kind) != 0) return;
    if (traced.size() == kKindsTraced) {
      if (!told_of_more) std::fputs("nimbrel: more steps failed; they are not traced\n", stderr);
      told_of_more = true;
      return;
    }
    traced.insert(kind);
    std::fprintf(stderr, "nimbrel: a step failed: %s\n", what);
  } catch (...) {
    // Out of memory, or no lock to be had: the trace is lost, never the caller.
  }
}

}  // namespace nimbrel
