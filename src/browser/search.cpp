#include "browser/search.h"

#include <glib.h>

namespace nimbrel {

namespace {

// Every byte but the unreserved characters A-Z a-z 0-9 - . _ ~ becomes %XX (a blank %20); bytes,
// not a C string, so nothing after a NUL is lost.
std::string PercentEncode(const std::string& text) {
  gchar* escaped =
      g_uri_escape_bytes(reinterpret_cast<const guint8*>(text.data()), text.size(), nullptr);
  std::string out = escaped;
  g_free(escaped);
  return out;
}

}  // namespace

std::string QueryAddress(const std::string& phrase) {
  return kSearchBase + "/search?hl=en&q=" + PercentEncode(phrase);
}

}  // namespace nimbrel
