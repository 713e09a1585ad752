#include "platform/visible_text.h"

#include <glib.h>

#include <algorithm>

namespace nimbrel {
namespace {

bool IsHidden(gunichar c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F)          // control characters
         || c == 0x061C || c == 0x200E || c == 0x200F  // direction marks
         || (c >= 0x202A && c <= 0x202E)               // embeddings and overrides
         || (c >= 0x2066 && c <= 0x2069)               // isolates
         || c == 0x2028 || c == 0x2029                 // line and paragraph separators
         || c == 0x200B || c == 0xFEFF;                // zero-width space, byte order mark
}

// Appends the visible characters of `piece`, which holds no NUL.
void AppendVisible(std::string& out, std::string_view piece) {
  if (piece.empty()) return;
  gchar* valid = g_utf8_make_valid(piece.data(), static_cast<gssize>(piece.size()));
  for (const gchar* at = valid; *at != '\0';) {
    const gchar* next = g_utf8_next_char(at);
    if (!IsHidden(g_utf8_get_char(at))) out.append(at, next);
    at = next;
  }
  g_free(valid);
}

}  // namespace

std::string VisibleText(std::string_view text) {
  std::string visible;
  visible.reserve(text.size());
  // g_utf8_make_valid takes a NUL for a bad byte and makes it U+FFFD; a NUL is a control
  // character like any other, so the text is made valid piece by piece between them.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t nul = std::min(text.find('\0', start), text.size());
    AppendVisible(visible, text.substr(start, nul - start));
    start = nul + 1;
  }
  return visible;
}

}  // namespace nimbrel
