/*
 * Keeps the session file current through a one-shot main-loop timeout. Changed schedules at most
 * one pending Write, delayed by SessionWriteDelay from the last write; End writes at once. Write
 * puts the carried pages before the windows' current addresses and skips a text equal to the last
 * one written.
 */
#include "session/session_keeper.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/main.h>

#include <memory>
#include <utility>

#include "platform/failure.h"
#include "platform/files.h"
#include "session/last_session.h"

namespace nimbrel {

SessionKeeper::SessionKeeper(std::string path, std::function<std::vector<std::string>()> addresses)
    : path_(std::move(path)), addresses_(std::move(addresses)) {}

SessionKeeper::~SessionKeeper() {
  pending_.disconnect();
}

std::vector<std::string> SessionKeeper::ReadSaved() const {
  if (path_.empty()) return {};
  std::string bytes;
  if (!ReadRegularFile(path_, kSessionFileCap, bytes).ok()) return {};
  return ReadSessionText(bytes);
}

void SessionKeeper::Carry(std::vector<std::string> pages) {
  carried_ = std::move(pages);
  Changed();
}

void SessionKeeper::Changed() {
  // A pending write reads the addresses when it runs, so it covers this change as well.
  if (path_.empty() || pending_.connected()) return;
  const auto delay = SessionWriteDelay(last_write_, std::chrono::steady_clock::now());
  pending_ = Glib::signal_timeout().connect(
      [this] {
        Write();
        // Returning false ends the timeout after one run.
        return false;
      },
      static_cast<unsigned>(delay.count()));
}

void SessionKeeper::End() {
  if (path_.empty()) return;
  Write();
}

void SessionKeeper::Write() {
  // End's direct write thus cancels a pending timer, and the next Changed can schedule again.
  pending_.disconnect();
  std::vector<std::string> pages = carried_;
  for (std::string& address : addresses_()) pages.push_back(std::move(address));
  const std::string text = SessionText(pages);
  if (text == written_) return;
  // A failed write is told once on standard error; the next change tries again.
  Try([&] {
    const std::unique_ptr<gchar, decltype(&g_free)> folder(g_path_get_dirname(path_.c_str()),
                                                           &g_free);
    g_mkdir_with_parents(folder.get(), 0700);
    ReplaceFile(path_, text, 0600);
    // Set only once ReplaceFile returns, so a failed write leaves the old text and the next change
    // tries again.
    written_ = text;
  });
  // Set even after a failure, so retries are also spaced a second apart.
  last_write_ = std::chrono::steady_clock::now();
}

}  // namespace nimbrel
