#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/failure.h"

namespace nimbrel {
namespace {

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

// A named temporary file beside the target, removed unless it has taken the target's place.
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

std::string SystemReason(int error) {
  return std::generic_category().message(error);
}

[[noreturn]] void ThrowSaveFailure(const std::string& path, const std::string& reason) {
  throw Failure("Cannot save \"" + path + "\": " + reason);
}
[[noreturn]] void ThrowSaveFailure(const std::string& path, int error) {
  ThrowSaveFailure(path, SystemReason(error));
}

// Temporary files are hidden, beside the target, named ".<name>." and six letters or digits.
constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kSuffixLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string TempPrefix(const std::string& name) {
  return "." + name + ".";
}

bool IsTempName(std::string_view entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kSuffixLength || !entry.starts_with(prefix)) return false;
  const std::string_view suffix = entry.substr(prefix.size());
  return std::all_of(suffix.begin(), suffix.end(),
                     [](char c) { return kSuffixLetters.find(c) != std::string_view::npos; });
}

// Where a link finally leads; the path itself when it is not a link or leads nowhere yet.
std::string FollowLinks(const std::string& target) {
  std::string path = target;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    if (hops == 40) ThrowSaveFailure(target, ELOOP);
    char link[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), link, sizeof link);
    if (length < 0) ThrowSaveFailure(target, errno);
    if (static_cast<std::size_t>(length) == sizeof link) ThrowSaveFailure(target, ENAMETOOLONG);
    const std::string leads_to(link, static_cast<std::size_t>(length));
    if (leads_to.starts_with('/')) {
      path = leads_to;
    } else {
      const std::size_t slash = path.rfind('/');
      path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + leads_to;
    }
  }
}

// Removes what an interrupted save of `name` left in `folder`: only regular files with the
// temporary files' exact pattern, never anything a link leads to.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  const std::string prefix = TempPrefix(name);
  const int dir_fd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsTempName(entry->d_name, prefix)) continue;
    struct stat info {};
    if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
      ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(listing);
}

// Gives the open temporary file its mode and the content, and sends it to the disk.
void Fill(int fd, std::string_view content, std::optional<mode_t> keep_mode,
          const std::string& target) {
  if (keep_mode && ::fchmod(fd, *keep_mode) != 0) ThrowSaveFailure(target, errno);
  for (std::size_t written = 0; written < content.size();) {
    const ssize_t done = ::write(fd, content.data() + written, content.size() - written);
    if (done < 0) {
      if (errno == EINTR) continue;
      ThrowSaveFailure(target, errno);
    }
    written += static_cast<std::size_t>(done);
  }
  if (::fsync(fd) != 0) ThrowSaveFailure(target, errno);
}

// Writes the content to a file with no name, so that a crash leaves nothing, and names it only
// once it is whole. False when the file system cannot make or name such a file.
bool WriteUnnamed(const std::string& folder, const std::string& temp_prefix,
                  std::string_view content, std::optional<mode_t> keep_mode, mode_t new_mode,
                  const std::string& target, std::optional<TempFile>& temp) {
  FileDescriptor file(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, new_mode));
  if (!file.valid()) return false;
  Fill(file.get(), content, keep_mode, target);
  const std::string self = "/proc/self/fd/" + std::to_string(file.get());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temp_prefix + RandomLetters(kSuffixLength, kSuffixLetters);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp.emplace(name);
      if (!file.Close()) ThrowSaveFailure(target, errno);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

void WriteNamed(const std::string& temp_prefix, std::string_view content,
                std::optional<mode_t> keep_mode, mode_t new_mode, const std::string& target,
                std::optional<TempFile>& temp) {
  const NewFile made = CreateNewFile(temp_prefix, kSuffixLength, kSuffixLetters, "", new_mode);
  FileDescriptor file(made.fd);
  if (!file.valid()) ThrowSaveFailure(target, errno);
  temp.emplace(made.path);
  Fill(file.get(), content, keep_mode, target);
  if (!file.Close()) ThrowSaveFailure(target, errno);
}

}  // namespace

std::string RandomLetters(std::size_t count, std::string_view alphabet) {
  std::string letters;
  for (std::size_t i = 0; i < count; ++i)
    letters += alphabet[g_random_int_range(0, static_cast<gint32>(alphabet.size()))];
  return letters;
}

NewFile CreateNewFile(const std::string& prefix, std::size_t letters, std::string_view alphabet,
                      const std::string& suffix, mode_t mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = prefix + RandomLetters(letters, alphabet) + suffix;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return {fd, std::move(path)};
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  const auto failed = [&](int error) {
    return Failure("cannot name \"" + to + "\": " + SystemReason(error));
  };
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  // A file system without the no-replace rename: a hard link never replaces either.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) throw failed(errno);
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    throw failed(errno);
  }
  ::unlink(from.c_str());
  return true;
}

FileRead ReadRegularFile(const std::string& path, std::size_t cap, std::string& bytes) {
  bytes.clear();
  const auto unreadable = [&bytes](std::string reason) {
    bytes.clear();
    return FileRead{FileRead::Outcome::kUnreadable, std::move(reason)};
  };
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) {
    const int error = errno;
    if (error == ENOENT) return {FileRead::Outcome::kMissing, SystemReason(error)};
    return unreadable(SystemReason(error));
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return unreadable(SystemReason(errno));
  if (!S_ISREG(info.st_mode)) return unreadable("not a regular file");
  const std::string too_big = "larger than " + std::to_string(cap / kMiB) + " MiB";
  if (static_cast<std::size_t>(info.st_size) > cap) return unreadable(too_big);

  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[16384];
  for (;;) {
    // One byte past the cap tells a file that grew while it was read.
    const std::size_t wanted = std::min(sizeof chunk, cap + 1 - bytes.size());
    const ssize_t got = ::read(file.get(), chunk, wanted);
    if (got == 0) return {};
    if (got < 0) {
      if (errno == EINTR) continue;
      return unreadable(SystemReason(errno));
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
    if (bytes.size() > cap) return unreadable(too_big);
  }
}

void ReplaceFile(const std::string& target, std::string_view content, mode_t new_mode) {
  const std::string path = FollowLinks(target);
  const std::size_t slash = path.rfind('/');
  const std::string folder_prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string folder = folder_prefix.empty() ? "." : folder_prefix;
  const std::string name = path.substr(folder_prefix.size());
  const std::string temp_prefix = folder_prefix + TempPrefix(name);

  struct stat previous {};
  std::optional<mode_t> keep_mode;
  if (::stat(path.c_str(), &previous) == 0) {
    // A pipe or a device (a link to /dev/zero, say) is never put aside for a file.
    if (!S_ISREG(previous.st_mode) && !S_ISDIR(previous.st_mode))
      ThrowSaveFailure(target, "not a regular file");
    if (S_ISREG(previous.st_mode)) keep_mode = previous.st_mode & 07777;
  }

  RemoveStaleTemporaries(folder, name);
  std::optional<TempFile> temp;
  if (!WriteUnnamed(folder, temp_prefix, content, keep_mode, new_mode, target, temp))
    WriteNamed(temp_prefix, content, keep_mode, new_mode, target, temp);
  if (::rename(temp->path().c_str(), path.c_str()) != 0) ThrowSaveFailure(target, errno);
  temp->Keep();

  // So that the new name, too, survives a crash; the file itself is already whole.
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.valid()) ::fsync(directory.get());
}

}  // namespace nimbrel
