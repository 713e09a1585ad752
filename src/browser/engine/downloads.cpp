#include "browser/engine/downloads.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/failure.h"

namespace nimbrel {
namespace {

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

// The last part of the address's path, decoded; "" when the path has none.
std::string LastPathPart(const std::string& uri) {
  const std::size_t scheme_end = uri.find("://");
  if (scheme_end == std::string::npos) return "";
  const std::size_t path_start = uri.find('/', scheme_end + 3);
  if (path_start == std::string::npos) return "";
  std::string path = uri.substr(path_start);
  path = path.substr(0, path.find_first_of("?#"));
  std::string part = path.substr(path.rfind('/') + 1);
  // A part that does not decode (an escaped NUL, say) is taken as written.
  if (gchar* decoded = g_uri_unescape_string(part.c_str(), nullptr)) {
    part = decoded;
    g_free(decoded);
  }
  return part;
}

}  // namespace

std::string DownloadFileName(const std::string& suggested, const std::string& uri) {
  return SafeFileName(!suggested.empty() ? suggested : LastPathPart(uri));
}

std::string SafeFileName(const std::string& name) {
  std::string safe = name;
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) c = '_';
  }
  // A leading dot would hide the file, and "." or ".." name no file at all.
  const std::size_t first = safe.find_first_not_of(". ");
  safe = first == std::string::npos ? "" : safe.substr(first);
  const std::size_t last = safe.find_last_not_of(' ');
  safe = last == std::string::npos ? "" : safe.substr(0, last + 1);
  if (safe.empty()) return "download";
  if (safe.size() <= kMaxFileNameBytes) return safe;
  const std::size_t dot = ExtensionStart(safe);
  if (dot == std::string::npos) return CutAt(safe, kMaxFileNameBytes);
  return Fit(safe.substr(0, dot), "", safe.substr(dot));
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

std::string CreateTempFile(const std::string& folder) {
  std::random_device random;
  std::uniform_int_distribution<int> digit(0, 35);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = folder + "/.download-";
    for (int i = 0; i < 8; ++i) path += "0123456789abcdefghijklmnopqrstuvwxyz"[digit(random)];
    path += ".part";
    // O_EXCL: the name is ours alone; the mode follows the user's umask like any new file.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    if (errno != EEXIST) throw Failure(Reason("cannot create a file in", folder));
  }
  throw Failure("cannot find a free temporary name in " + folder);
}

std::string CommitFile(const std::string& temp, const std::string& folder, const std::string& name,
                       int first) {
  for (int n = first;; ++n) {
    const std::string candidate = NumberedName(name, n);
    const std::string path = folder + "/" + candidate;
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
      return candidate;
    if (errno == EEXIST) continue;
    // A file system without the no-replace rename: a hard link never replaces either.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
      throw Failure(Reason("cannot name the download", path));
    if (link(temp.c_str(), path.c_str()) == 0) {
      unlink(temp.c_str());
      return candidate;
    }
    if (errno != EEXIST) throw Failure(Reason("cannot name the download", path));
  }
}

void RemoveFile(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) throw Failure(Reason("cannot remove", path));
}

}  // namespace nimbrel
