#include "browser/engine/rules/downloads.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/visible_text.h"

namespace nimbrel {
namespace {

// Our temporary files: the prefix, then kTempLetters of kTempAlphabet, then the suffix.
constexpr std::string_view kTempPrefix = ".download-";
constexpr std::string_view kTempSuffix = ".part";
constexpr std::string_view kWebKitSuffix = ".wkdownload";
constexpr std::string_view kTempAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kTempLetters = 8;

// An extension longer than this is part of the name, not something to keep when shortening.
constexpr std::size_t kMaxExtensionBytes = 32;

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first `bytes` bytes of `text`, not splitting a UTF-8 character.
std::string CutAt(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && IsContinuationByte(text[bytes])) --bytes;
  return text.substr(0, bytes);
}

// Where the extension starts ("report.pdf" → 6), or npos when there is none to keep.
std::size_t ExtensionStart(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes)
    return std::string::npos;
  return dot;
}

// `stem` + `tail` + `extension`, the stem cut so the whole fits.
std::string Fit(const std::string& stem, const std::string& tail, const std::string& extension) {
  const std::size_t room = kMaxFileNameBytes - tail.size() - extension.size();
  return CutAt(stem, room) + tail + extension;
}

std::string Reason(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

bool IsTempName(std::string_view name) {
  if (name.ends_with(kWebKitSuffix)) name.remove_suffix(kWebKitSuffix.size());
  if (name.size() != kTempPrefix.size() + kTempLetters + kTempSuffix.size() ||
      !name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix))
    return false;
  const std::string_view letters = name.substr(kTempPrefix.size(), kTempLetters);
  return std::all_of(letters.begin(), letters.end(),
                     [](char c) { return kTempAlphabet.find(c) != std::string_view::npos; });
}

// The last part of the address's path, decoded; "" when the address has no host part (data:,
// about:) or its path ends in '/'. A blob: address (`blob:` and the page's origin, then the
// blob's own part) is read once for the address inside it, never again for one inside that.
std::string LastPathPart(const std::string& uri, bool inside_blob = false) {
  gchar* scheme = nullptr;
  gchar* host = nullptr;
  gchar* path = nullptr;
  // Still encoded, so that an escaped '/' stays in the part; relaxed, so that a stray '%' does
  // not cost the name.
  if (!g_uri_split(uri.c_str(),
                   static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), &scheme,
                   nullptr, &host, nullptr, &path, nullptr, nullptr, nullptr))
    return "";
  std::string part;
  if (host != nullptr) {
    part = path;
    part = part.substr(part.rfind('/') + 1);
    // A part that does not decode (an escaped NUL, say) is taken as written.
    if (gchar* decoded = g_uri_unescape_string(part.c_str(), nullptr)) {
      part = decoded;
      g_free(decoded);
    }
  } else if (!inside_blob && scheme != nullptr && g_ascii_strcasecmp(scheme, "blob") == 0) {
    part = LastPathPart(path, true);
  }
  g_free(scheme);
  g_free(host);
  g_free(path);
  return part;
}

}  // namespace

std::string DownloadFileName(const std::string& suggested, const std::string& uri) {
  return SafeFileName(!suggested.empty() ? suggested : LastPathPart(uri));
}

std::string SafeFileName(const std::string& name) {
  std::string safe = VisibleText(name);
  for (char& c : safe)
    if (c == '/' || c == '\\') c = '_';
  // A leading dot would hide the file, and "." or ".." name no file at all.
  const std::size_t first = safe.find_first_not_of(". ");
  if (first == std::string::npos) return "download";
  safe = safe.substr(first, safe.find_last_not_of(' ') + 1 - first);
  if (safe.size() <= kMaxFileNameBytes) return safe;
  const std::size_t dot = ExtensionStart(safe);
  if (dot != std::string::npos) return Fit(safe.substr(0, dot), "", safe.substr(dot));
  // The cut may end in blanks, which a name does not.
  const std::string cut = CutAt(safe, kMaxFileNameBytes);
  return cut.substr(0, cut.find_last_not_of(' ') + 1);
}

std::string NumberedName(const std::string& name, int n) {
  if (n == 0) return name;
  const std::size_t dot = ExtensionStart(name);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  return Fit(name.substr(0, dot), " (" + std::to_string(n) + ")", extension);
}

int FreeNameNumber(const std::string& folder, const std::string& name,
                   const std::set<std::string>& taken) {
  for (int n = 0;; ++n) {
    const std::string candidate = NumberedName(name, n);
    if (!taken.contains(candidate) && !Exists(folder + "/" + candidate)) return n;
  }
}

std::string DownloadFolder(const std::string& user_download_folder, const std::string& home) {
  if (!user_download_folder.empty()) {
    g_mkdir_with_parents(user_download_folder.c_str(), 0755);
    if (g_file_test(user_download_folder.c_str(), G_FILE_TEST_IS_DIR)) return user_download_folder;
  }
  return home;
}

std::string TempFileName(const std::string& folder, const std::set<std::string>& taken) {
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    throw Failure(Reason("cannot create a file in", folder));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = folder + "/" + std::string(kTempPrefix) +
                       RandomLetters(kTempLetters, kTempAlphabet) + std::string(kTempSuffix);
    if (!taken.contains(path) && !Exists(path) && !Exists(path + std::string(kWebKitSuffix)))
      return path;
  }
  throw Failure("no free name for a download's data in \"" + folder + "\"");
}

void RemoveStalePartialFiles(const std::string& folder, std::chrono::seconds older_than) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  const int dir_fd = dirfd(listing);
  const auto now = std::chrono::system_clock::now();
  while (const dirent* entry = readdir(listing)) {
    if (!IsTempName(entry->d_name)) continue;
    struct stat info;
    if (fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
      continue;
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) +
            std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    // A younger one may be a download that is running now.
    if (now - modified >= older_than) unlinkat(dir_fd, entry->d_name, 0);
  }
  closedir(listing);
}

std::string CommitFile(const std::string& temp, const std::string& folder, const std::string& name,
                       int first) {
  for (int n = first;; ++n) {
    const std::string candidate = NumberedName(name, n);
    if (RenameNoReplace(temp, folder + "/" + candidate)) return candidate;
  }
}

void RemoveFile(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) throw Failure(Reason("cannot remove", path));
}

}  // namespace nimbrel
