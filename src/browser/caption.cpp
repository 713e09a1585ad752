/*
 * Builds the window caption: the title cleaned by VisibleText, cut by characters rather than
 * bytes, then framed by prefix and private suffix.
 */
#include "browser/caption.h"

#include <glib.h>

#include "platform/visible_text.h"

namespace nimbrel {

std::string CaptionTitle(const std::string& title) {
  const std::string visible = VisibleText(title);
  if (g_utf8_strlen(visible.data(), static_cast<gssize>(visible.size())) <=
      static_cast<glong>(kCaptionTitleLimit))
    return visible;
  // A 201-character title keeps its first 200 characters and gains "…".
  const gchar* cut = g_utf8_offset_to_pointer(visible.data(), kCaptionTitleLimit);
  return std::string(visible.data(), cut) + "…";
}

std::string WindowCaption(const std::string& title, bool private_window) {
  return kCaptionPrefix + CaptionTitle(title) + (private_window ? kPrivateCaptionSuffix : "");
}

}  // namespace nimbrel
