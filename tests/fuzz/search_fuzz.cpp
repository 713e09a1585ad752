// The search address for any phrase: the fixed beginning, then only unreserved characters and
// %XX escapes that decode to exactly the phrase.
#include <cstddef>
#include <cstdint>
#include <string>

#include "browser/search.h"
#include "fuzz_support.h"

namespace {
// Gives the value of one hex digit, or -1; lower-case digits count as none, so an escape such as
// %2f breaks the rule below.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // upper-case hex only
}
bool Unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nimbrel;
  const std::string phrase(reinterpret_cast<const char*>(data), size);
  const std::string address = QueryAddress(phrase);
  const std::string start = kSearchBase + "/search?hl=en&q=";
  fuzz::Check(address.compare(0, start.size(), start) == 0, "the address starts as fixed");
  std::string decoded;
  for (std::size_t at = start.size(); at < address.size(); ++at) {
    const char c = address[at];
    if (c == '%') {
      // Both digits must lie inside the address: one ending in "%4" fails here rather than reading
      // past its end.
      fuzz::Check(at + 2 < address.size() && HexValue(address[at + 1]) >= 0 &&
                      HexValue(address[at + 2]) >= 0,
                  "a percent sign starts an escape");
      // Rebuilds the byte: "%2B" gives 2*16+11 = 43, a plus sign; the two digits are then skipped,
      // and the loop's own step passes the last one.
      decoded += static_cast<char>(HexValue(address[at + 1]) * 16 + HexValue(address[at + 2]));
      at += 2;
    } else {
      fuzz::Check(Unreserved(c), "only unreserved characters are left as they are");
      decoded += c;
    }
  }
  // Any byte dropped, added or changed shows here; a space must arrive as %20, since a plus sign
  // is not unreserved.
  fuzz::Check(decoded == phrase, "the phrase arrives exactly as typed");
  return 0;
}
