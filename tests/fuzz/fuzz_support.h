// What the fuzz targets share: a scratch folder of their own, and a check that stops the run.
#pragma once

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace nimbrel::fuzz {

// A folder for this process's files, made on first use and removed when the process ends. In
// memory where the system offers it: saves reach the disk each time, and a disk is slow.
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string pattern = "/dev/shm/nimbrel-fuzz-XXXXXX";
    std::string path;
    if (g_mkdtemp(pattern.data()) != nullptr) {
      path = pattern;
    } else {
      gchar* made = g_dir_make_tmp("nimbrel-fuzz-XXXXXX", nullptr);
      if (made == nullptr) std::abort();
      path = made;
      g_free(made);
    }
    static std::string removed_at_exit;
    removed_at_exit = path;
    std::atexit([] {
      const std::string command = "rm -rf '" + removed_at_exit + "'";
      if (std::system(command.c_str()) != 0) std::fputs("scratch folder left\n", stderr);
    });
    return path;
  }();
  return folder;
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<long>(bytes.size()));
}

// A rule that did not hold: the input is kept by the fuzzer as a crash.
inline void Check(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "rule broken: %s\n", rule);
  std::abort();
}

}  // namespace nimbrel::fuzz
