// The page's title as the window caption shows it.
#pragma once

#include <string>

namespace nimbrel {

// The caption's prefix before the page's title.
inline const std::string kCaptionPrefix = "Nimbrel - ";
// What the caption of a private window ends with.
inline const std::string kPrivateCaptionSuffix = " (Private)";
// How many characters of a title the caption shows before it cuts it with "…".
constexpr std::size_t kCaptionTitleLimit = 200;

// A page's title made safe for the caption: VisibleText (valid UTF-8, without control characters,
// bidirectional controls and the other invisible ones a page could use to disguise a name), cut
// after kCaptionTitleLimit characters with "…" when it is longer.
std::string CaptionTitle(const std::string& title);

// The whole caption of a browser window showing a page titled `title`: kCaptionPrefix, the
// CaptionTitle, and for a private window kPrivateCaptionSuffix.
std::string WindowCaption(const std::string& title, bool private_window);

}  // namespace nimbrel
