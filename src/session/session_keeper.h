// Keeps the last session's file up to date while the browser runs: a change is written within a
// second, and the file is written at most once a second.
#pragma once

#include <sigc++/connection.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace nimbrel {

class SessionKeeper {
 public:
  // `path` empty: nothing is kept. `addresses` gives the pages of the open windows kept in
  // the session, as they stand when the file is written.
  SessionKeeper(std::string path, std::function<std::vector<std::string>()> addresses);
  ~SessionKeeper();
  SessionKeeper(const SessionKeeper&) = delete;
  SessionKeeper& operator=(const SessionKeeper&) = delete;

  // The pages the file holds now; none when it is missing, damaged or too large.
  std::vector<std::string> ReadSaved() const;
  // Pages of an earlier run kept in the file before the open windows' ones, for a later start.
  void Carry(std::vector<std::string> pages);
  // The open windows' pages changed: the file follows within a second.
  void Changed();
  // The last browser window closed (`addresses` gives none now): the file keeps only the
  // carried pages, written at once.
  void End();

 private:
  void Write();

  std::string path_;
  std::function<std::vector<std::string>()> addresses_;
  std::vector<std::string> carried_;
  std::string written_;  // the text last written, so that an unchanged session is not written
  std::chrono::steady_clock::time_point last_write_{};
  sigc::connection pending_;
};

}  // namespace nimbrel
