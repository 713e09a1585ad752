// The last session: the addresses the open browser windows show, kept in a file so that the
// pages come back after Nimbrel stopped without closing its windows. Pure: no GTK.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The file's name in the user's data folder of the browser.
inline const std::string kSessionFile = "session";
// The most bytes of the file that are read; a larger file is refused whole.
constexpr std::size_t kSessionFileCap = std::size_t{8} << 20;
// The most addresses offered back at once.
constexpr std::size_t kMostPagesRestored = 20;
// The question asked at a plain start when the last session left pages open.
inline const std::string kRestoreQuestion = "Restore the pages open when Nimbrel stopped?";

// The file's text for `addresses`: a first line naming the format, then one address a line.
std::string SessionText(const std::vector<std::string>& addresses);
// The addresses of a session file's text. Tolerant: a text without the first line, lines that
// are empty, not UTF-8, hold control characters or are longer than an address box holds are
// skipped; nothing past the first kSessionFileCap bytes is looked at.
std::vector<std::string> ReadSessionText(std::string_view text);
// Whether the address of a window is worth keeping: a blank page is not.
bool KeptInSession(const std::string& address);

// What a start does with the session the last run left.
struct SessionStart {
  bool ask = false;                    // ask kRestoreQuestion, offering `offered`
  std::vector<std::string> offered;    // the pages the question offers, at most 20
  std::vector<std::string> carried;    // kept in the file for a later plain start
};
// A launch with addresses opens them and keeps the saved pages for the next plain start; a
// plain start offers the first kMostPagesRestored of them.
SessionStart DecideSessionStart(const std::vector<std::string>& saved, bool addresses_given);

// The question's text for `count` pages: kRestoreQuestion, then the count on a line of its own.
std::string RestoreQuestionText(std::size_t count);

// How long to wait before writing a change, so that the file is written at most once a second
// and a change reaches it within a second: none when the last write is a second old or more.
std::chrono::milliseconds SessionWriteDelay(std::chrono::steady_clock::time_point last_write,
                                            std::chrono::steady_clock::time_point now);
constexpr std::chrono::milliseconds kSessionWriteInterval{1000};

}  // namespace nimbrel
