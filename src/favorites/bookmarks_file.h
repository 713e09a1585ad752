// The bookmarks HTML file every desktop browser exports and imports
// (`<!DOCTYPE NETSCAPE-Bookmark-file-1>`): reading its links, writing the favorites as one.
// Pure: no GTK.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The largest bookmarks file read; a larger one is refused whole.
constexpr std::size_t kBookmarksFileCap = std::size_t{32} << 20;

// What a bookmarks file gave.
struct BookmarksRead {
  enum class Outcome { kRead, kNotBookmarks, kDamaged };
  Outcome outcome = Outcome::kRead;
  // The links' addresses in file order, folders flattened, only when read.
  std::vector<std::string> addresses;
  // Why nothing was read, as a message puts it after the file's name.
  std::string reason;

  bool ok() const { return outcome == Outcome::kRead; }
};

// Reads the links of a bookmarks file's text. Tolerant as browsers' own readers are: tags and
// attributes in any case, attribute values in double, single or no quotes, character
// references (&amp; &#39; &#x2F; …), folders nested to any depth and flattened, comments.
// Skipped: separators, folder headings, links that are not web or file addresses
// (javascript:, place:, data: …), and addresses with control characters, not UTF-8 or longer
// than the address box holds. A text that does not begin with the file's DOCTYPE is not a
// bookmarks file; one with NUL bytes, or cut off inside a tag, is damaged; a text over
// kBookmarksFileCap is damaged too. Nothing is read from a file that is not read whole.
BookmarksRead ReadBookmarksHtml(std::string_view text);

// A bookmarks file holding one link for each of `addresses`, in order, each titled with its
// address. Bytes that are not UTF-8 become U+FFFD.
std::string BookmarksHtml(const std::vector<std::string>& addresses);

// The addresses of `imported` not in `existing` and not earlier in `imported`, in order.
std::vector<std::string> AddressesToAdd(const std::vector<std::string>& existing,
                                        const std::vector<std::string>& imported);

}  // namespace nimbrel
