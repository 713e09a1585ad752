/*
 * Works out the address box's texts: a UTF-8 character count through GLib, the status text for a
 * too-long address, and dropped text folded onto one line.
 */
#include "browser/address_box.h"

#include <glib.h>

namespace nimbrel {

std::size_t CharacterCount(std::string_view text) {
  // The byte length is passed, so counting stops at the view's end even without a terminating nul.
  return static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
}

std::string AddressTooLongText(std::size_t characters) {
  return "Address too long (" + std::to_string(characters) + " characters)";
}

std::string DroppedText(std::string_view text) {
  std::string line;
  bool broken = false;
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      broken = true;
      continue;
    }
    // A run of breaks becomes one space, and only after text: "\r\nab\r\nc" gives "ab c".
    if (broken && !line.empty()) line += ' ';
    broken = false;
    line += c;
  }
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t begin = 0, end = line.size();
  while (begin < end && blank(line[begin])) ++begin;
  while (end > begin && blank(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

}  // namespace nimbrel
