// A history database as full as the browser keeps it, for the benchmarks: addresses and titles
// of typical lengths over a few thousand sites, visited over a year, some of them often.
#pragma once

#include <array>
#include <string>

#include "history/history_store.h"

namespace nimbrel::bench {

inline const std::array<const char*, 24> kHistoryWords = {
    "news",   "weather", "python", "recipes", "debian",  "forum",   "music",   "video",
    "maps",   "travel",  "sports", "science", "library", "garden",  "photos",  "market",
    "health", "history", "kernel", "manual",  "release", "journal", "archive", "learning"};

// Writes `count` visited addresses into the database at `path` (made if missing).
inline void FillHistory(const std::string& path, int count) {
  HistoryStore store(path, kHistoryMostAddresses);
  const std::int64_t now = 1800000000;
  for (int i = 0; i < count; ++i) {
    const std::string site = "www." + std::string(kHistoryWords[i % 24]) + "-" +
                             std::to_string(i % 2000) + ".example.org";
    const std::string word = kHistoryWords[(i / 24) % 24];
    const std::string address = "https://" + site + "/" + word + "/article-" +
                                std::to_string(i) + ".html?ref=" + std::to_string(i % 97);
    const std::string title = std::string(kHistoryWords[(i / 7) % 24]) + " and " + word +
                              ": article " + std::to_string(i) + " of " + site;
    const int visits = 1 + (i % 13 == 0 ? i % 40 : 0);
    for (int v = 0; v < visits; ++v) store.Record(address, title, now - (i * 317) % 31536000);
  }
  store.Flush();
}

}  // namespace nimbrel::bench
