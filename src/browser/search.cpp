#include "browser/search.h"

#include <glib.h>

namespace nimbrel {

std::string PercentEncode(const std::string& text) {
  gchar* escaped = g_uri_escape_string(text.c_str(), nullptr, FALSE);
  std::string out = escaped;
  g_free(escaped);
  return out;
}

std::string QueryAddress(const std::string& phrase) {
  return kSearchBase + "/search?hl=en&q=" + PercentEncode(phrase);
}

}  // namespace nimbrel
