// What the address box holds. Pure: no GTK.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nimbrel {

// The most text the address box holds, in bytes: GTK's entry buffer keeps no more and cuts the
// rest without a word, whatever its maximum length says.
constexpr std::size_t kAddressBoxBytes = 65534;

// Whether `address` fits into the address box whole.
inline bool AddressBoxHolds(std::string_view address) {
  return address.size() <= kAddressBoxBytes;
}

// The length of UTF-8 text in characters.
std::size_t CharacterCount(std::string_view text);

// The status text for an address the box cannot hold: "Address too long (N characters)".
std::string AddressTooLongText(std::size_t characters);

// Text dropped on the address box as the one line it takes: each run of line breaks a space,
// the blanks at both ends dropped ("  foo\nbar \n" -> "foo bar").
std::string DroppedText(std::string_view text);

}  // namespace nimbrel
