#include "favorites/list_files.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/failure.h"

namespace nimbrel {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// An open file descriptor, closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, so that a failed close (a late write error) can be seen.
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// A temporary file beside the target, removed unless it has taken the target's place.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

std::string Reason(const char* doing, const std::string& path, int error) {
  return std::string(doing) + " \"" + path + "\": " + std::generic_category().message(error);
}

[[noreturn]] void ThrowSaveFailure(const std::string& path, int error) {
  throw Failure(Reason("Cannot save", path, error));
}

// Reads the whole file into `bytes`. Returns 0, or the errno of the open or read that failed.
int ReadWholeFile(const std::string& path, std::string& bytes) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return errno;
  struct stat info {};
  if (::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode))
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[16384];
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

// Puts `content` in place of the file at `target` all at once: it goes to a temporary file
// in the same folder, reaches the disk, and is then renamed over the target. Whatever fails
// on the way, the previous file stays whole and the temporary file is removed.
void ReplaceFile(const std::string& target, std::string_view content) {
  const std::size_t slash = target.rfind('/');
  const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  const std::string folder = name_at == 0 ? "." : target.substr(0, name_at);
  // Hidden, beside the target, so the rename stays within one file system.
  std::string pattern = target.substr(0, name_at) + "." + target.substr(name_at) + ".XXXXXX";

  struct stat previous {};
  const bool replacing = ::stat(target.c_str(), &previous) == 0 && S_ISREG(previous.st_mode);

  // Created 0644 less the umask, as a new file would be.
  FileDescriptor file(g_mkstemp_full(pattern.data(), O_WRONLY | O_CLOEXEC, 0644));
  if (!file.valid()) ThrowSaveFailure(target, errno);
  TempFile temp(pattern);

  if (replacing && ::fchmod(file.get(), previous.st_mode & 07777) != 0)
    ThrowSaveFailure(target, errno);
  for (std::size_t written = 0; written < content.size();) {
    const ssize_t done = ::write(file.get(), content.data() + written, content.size() - written);
    if (done < 0) {
      if (errno == EINTR) continue;
      ThrowSaveFailure(target, errno);
    }
    written += static_cast<std::size_t>(done);
  }
  if (::fsync(file.get()) != 0 || !file.Close()) ThrowSaveFailure(target, errno);
  if (::rename(temp.path().c_str(), target.c_str()) != 0) ThrowSaveFailure(target, errno);
  temp.Keep();

  // So that the new name, too, survives a crash; the file itself is already whole.
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.valid()) ::fsync(directory.get());
}

// Hands each non-empty item of `text` to `receiver`.
void SplitItems(std::string_view text, const std::function<void(const std::string&)>& receiver) {
  constexpr std::string_view kItemEnds = ",\r\n";
  const std::size_t end = text.size();
  std::size_t at = 0;
  const auto to_end = [end](std::size_t found) {
    return found == std::string_view::npos ? end : found;
  };
  // Consumes the comma or line end at `at`, if there is one; CR LF is one line end.
  const auto skip_separator = [&] {
    if (at == end) return;
    at += text.compare(at, kLineEnd.size(), kLineEnd) == 0 ? kLineEnd.size() : 1;
  };

  for (;;) {
    while (at < end && text[at] == ' ') ++at;
    // Nothing left to read gives no item at all, not even an empty one.
    if (at == end) return;

    std::string_view item;
    if (text[at] == '"') {
      const std::size_t close = to_end(text.find('"', at + 1));
      item = text.substr(at + 1, close - at - 1);
      // What follows the closing quote, up to the next separator, is not part of the item.
      at = close == end ? end : to_end(text.find_first_of(kItemEnds, close + 1));
    } else {
      const std::size_t stop = to_end(text.find_first_of(kItemEnds, at));
      item = text.substr(at, stop - at);
      const std::size_t last = item.find_last_not_of(' ');
      item = last == std::string_view::npos ? std::string_view() : item.substr(0, last + 1);
      at = stop;
    }
    skip_separator();
    if (!item.empty()) receiver(std::string(item));
  }
}

}  // namespace

void ReadItems(const std::string& path, const std::function<void(const std::string&)>& receiver) {
  std::string bytes;
  try {
    if (ReadWholeFile(path, bytes) != 0) return;
  } catch (const std::exception&) {
    return;  // a file too big to hold gives nothing, like one that cannot be read
  }
  SplitItems(bytes, receiver);
}

void ReadLines(const std::string& path, std::vector<std::string>& list) {
  std::string bytes;
  if (const int error = ReadWholeFile(path, bytes); error != 0)
    throw Failure(Reason("Cannot read", path, error));

  const std::string_view text = bytes;
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t cr = text.find('\r', at);
    if (cr == std::string_view::npos) cr = text.size();
    if (cr == at) break;  // an empty line ends the list
    lines.emplace_back(text.substr(at, cr - at));
    at = cr + 1;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  list.insert(list.end(), std::make_move_iterator(lines.begin()),
              std::make_move_iterator(lines.end()));
}

bool FileExists(const std::string& sFileName) {
  if (sFileName.empty()) return false;
  const std::size_t slash = sFileName.rfind('/');
  const std::string_view name =
      std::string_view(sFileName).substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.starts_with('.')) return false;  // hidden

  struct stat info {};
  if (::stat(sFileName.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw Failure(Reason("Cannot look up", sFileName, errno));
  }
  return S_ISREG(info.st_mode);
}

void CreateFavoritesFile(const std::string& path) {
  ReplaceFile(path, kLineEnd);
}

void SaveListBox(const std::string& Directory, const std::vector<std::string>& thelist) {
  std::string content;
  for (const std::string& entry : thelist) {
    if (entry.empty()) continue;
    content += entry;
    content += kLineEnd;
  }
  ReplaceFile(Directory, content);
}

void ClearFavorites(std::vector<std::string>& list, const std::string& path) {
  list.clear();
  // One `""` line per entry left in the list, and none is left.
  ReplaceFile(path, {});
}

std::string DisplayText(const std::string& bytes) {
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string shown = valid;
  g_free(valid);
  return shown;
}

}  // namespace nimbrel
