/*
 * Turns the open windows' addresses into the session file's text and back, and decides what a
 * start does with what was saved. SessionText writes the fixed first line, then each address
 * KeptInSession accepts on a line of its own; ReadSessionText accepts only a text opening with
 * that line and runs each finished line through the same KeptInSession. DecideSessionStart and
 * SessionWriteDelay are plain decisions over the saved list and clock readings.
 */
#include "session/last_session.h"

#include <glib.h>

#include <algorithm>

#include "browser/address_box.h"

namespace nimbrel {

namespace {

const std::string_view kFirstLine = "Nimbrel session 1";

bool HasControlCharacter(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // This catches '\n' and '\r' too, so a kept address can never split into two lines of the
    // file.
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

bool KeptInSession(const std::string& address) {
  return !address.empty() && address != "about:blank" && AddressBoxHolds(address) &&
         !HasControlCharacter(address) && g_utf8_validate(address.data(),
                                                          static_cast<gssize>(address.size()),
                                                          nullptr);
}

std::string SessionText(const std::vector<std::string>& addresses) {
  std::string text(kFirstLine);
  text += '\n';
  for (const std::string& address : addresses)
    if (KeptInSession(address)) text += address + '\n';
  return text;
}

std::vector<std::string> ReadSessionText(std::string_view text) {
  std::vector<std::string> addresses;
  // A line cut by the cap has no '\n' left, so the loop below stops before it.
  text = text.substr(0, std::min(text.size(), kSessionFileCap));
  const std::size_t first_end = text.find('\n');
  // A file of another kind (or cut before its first line ended) holds no session of ours.
  if (first_end == std::string_view::npos) return addresses;
  std::string_view first = text.substr(0, first_end);
  // A first line ending in "\r\n" still matches.
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  if (first != kFirstLine) return addresses;
  std::size_t start = first_end + 1;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without its end was cut by the system going down mid-write: not trusted.
    if (end == std::string_view::npos) break;
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (KeptInSession(line)) addresses.push_back(std::move(line));
    start = end + 1;
  }
  return addresses;
}

SessionStart DecideSessionStart(const std::vector<std::string>& saved, bool addresses_given) {
  SessionStart start;
  if (addresses_given) {
    // Every saved page is carried, not only the first kMostPagesRestored.
    start.carried = saved;
    return start;
  }
  if (saved.empty()) return start;
  start.ask = true;
  // Example: 25 saved pages offer the first 20; the count the question shows is offered.size().
  start.offered.assign(saved.begin(),
                       saved.begin() + static_cast<std::ptrdiff_t>(
                                           std::min(saved.size(), kMostPagesRestored)));
  return start;
}

std::string RestoreQuestionText(std::size_t count) {
  return kRestoreQuestion + "\n\n" + std::to_string(count) + (count == 1 ? " page" : " pages");
}

std::chrono::milliseconds SessionWriteDelay(std::chrono::steady_clock::time_point last_write,
                                            std::chrono::steady_clock::time_point now) {
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_write);
  // Example: a write 300 ms ago gives 700 ms. A default last_write (the clock's epoch) gives 0,
  // and so does a `now` before `last_write`.
  if (since >= kSessionWriteInterval || since.count() < 0) return std::chrono::milliseconds{0};
  return kSessionWriteInterval - since;
}

}  // namespace nimbrel
