#include "browser/address_box.h"

#include <glib.h>

namespace nimbrel {

std::size_t CharacterCount(std::string_view text) {
  return static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
}

std::string AddressTooLongText(std::size_t characters) {
  return "Address too long (" + std::to_string(characters) + " characters)";
}

}  // namespace nimbrel
