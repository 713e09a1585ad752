// What the fuzz targets share: a scratch folder of their own, a check that stops the run, and
// what text shown or used as a name may hold.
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

// The characters VisibleText removes, listed here on their own so that the check does not take
// the code's word for it.
inline bool IsHiddenCharacter(gunichar c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 ||
         c == 0x2029 || c == 0x200B || c == 0xFEFF;
}

// Valid UTF-8 (a NUL is not) without any hidden character.
inline bool IsVisibleUtf8(std::string_view text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
  for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at))
    if (IsHiddenCharacter(g_utf8_get_char(at))) return false;
  return true;
}

// A rule that did not hold: the input is kept by the fuzzer as a crash.
inline void Check(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "rule broken: %s\n", rule);
  std::abort();
}

}  // namespace nimbrel::fuzz
