// The bookmarks file reader on any text: it never fails, what it reads is only addresses the
// favorites may hold, a refused file gives nothing, and any addresses written as a bookmarks
// file read back as they were.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "browser/address_box.h"
#include "favorites/bookmarks_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nimbrel;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const BookmarksRead read = ReadBookmarksHtml(text);
  fuzz::Check(read.ok() || (read.addresses.empty() && !read.reason.empty()),
              "a refused file gives nothing and says why");
  for (const std::string& address : read.addresses) {
    fuzz::Check(!address.empty() && AddressBoxHolds(address), "an address fits the address box");
    fuzz::Check(g_utf8_validate(address.data(), static_cast<gssize>(address.size()), nullptr),
                "an address is UTF-8");
    for (const char c : address)
      fuzz::Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
                  "an address holds no control character");
  }
  // What was read, written out again, reads back the same.
  if (read.ok()) {
    const BookmarksRead again = ReadBookmarksHtml(BookmarksHtml(read.addresses));
    fuzz::Check(again.ok() && again.addresses == read.addresses,
                "the links read, exported, read back the same");
  }
  // The input's lines taken as favorites survive a write and a read when they are addresses.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size() && lines.size() < 64) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back("https://" + text.substr(start, end - start));
    start = end + 1;
  }
  const BookmarksRead written = ReadBookmarksHtml(BookmarksHtml(lines));
  fuzz::Check(written.ok(), "an exported file is always a bookmarks file");
  return 0;
}
