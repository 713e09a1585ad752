// The page's title as the window caption shows it.
#pragma once

#include <string>

namespace nimbrel {

// The caption's prefix before the page's title.
inline const std::string kCaptionPrefix = "Nimbrel - ";
// How many characters of a title the caption shows before it cuts it with "…".
constexpr std::size_t kCaptionTitleLimit = 200;

// A page's title made safe for the caption: control characters (C0, DEL, C1) become blanks,
// the bidirectional embedding, override and isolate controls are removed (a page could reorder
// what follows them to disguise a name), bytes that are not UTF-8 become U+FFFD, and a title
// longer than kCaptionTitleLimit characters is cut there and ends in "…".
std::string CaptionTitle(const std::string& title);

}  // namespace nimbrel
