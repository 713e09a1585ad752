// What the engine tells of a file download: where it stands now.
#pragma once

#include <cstdint>
#include <string>

namespace nimbrel {

// A file download's life: asked for (its name not known yet), receiving its data into its
// hidden temporary file, then one of three ends.
enum class DownloadState { Requested, Receiving, Complete, Failed, Cancelled };

// Whether a download in `state` still runs.
constexpr bool Running(DownloadState state) {
  return state == DownloadState::Requested || state == DownloadState::Receiving;
}

// News of one file download that a page of this engine started: where it stands now.
struct DownloadNews {
  DownloadState state = DownloadState::Receiving;
  int id = 0;                 // tells the downloads of one session apart
  std::string name;           // the file's name in the folder (the final one once complete)
  std::string folder;         // where it goes
  std::int64_t received = 0;  // bytes so far
  std::int64_t total = -1;    // bytes expected; -1 when the server did not say
  std::string reason;         // why it failed
};

}  // namespace nimbrel
