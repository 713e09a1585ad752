// Reading and replacing the user's small files: a read never blocks and never takes more than a
// set size, a save never leaves a torn file or a stray temporary one behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace nimbrel {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// What became of a read: the file was read, there is no file, or it is there but unreadable.
struct FileRead {
  enum class Outcome { kRead, kMissing, kUnreadable };
  Outcome outcome = Outcome::kRead;
  // Why it could not be read: the system's reason, "not a regular file" or "larger than N MiB".
  std::string reason;

  bool ok() const { return outcome == Outcome::kRead; }
};

// Reads the file at `path` into `bytes` (replacing them) when it is a regular file, after
// following links, of at most `cap` bytes. A FIFO, a device, a folder or a socket is refused
// without waiting on it. `bytes` is left empty unless the file was read.
FileRead ReadRegularFile(const std::string& path, std::size_t cap, std::string& bytes);

// Letters of `alphabet` picked at random, for names nobody else takes.
std::string RandomLetters(std::size_t count, std::string_view alphabet);

// A new file of ours: `prefix` (its folder included), `letters` random letters of `alphabet`,
// then `suffix`, made with O_EXCL so that the name is ours alone, open for writing with `mode`
// less the umask. When it cannot be made, `fd` is -1 and errno tells why.
struct NewFile {
  int fd = -1;
  std::string path;
};
NewFile CreateNewFile(const std::string& prefix, std::size_t letters, std::string_view alphabet,
                      const std::string& suffix, mode_t mode);

// Gives the file at `from` the name `to` unless a file of that name exists (false then, and
// `from` stays); an existing file is never replaced. Throws Failure with the system's reason
// for any other failure.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Puts `content` in place of the file at `target` all at once. When `target` is a symbolic link,
// the file it leads to is replaced, in that file's own folder, and the link stays. The content
// is written to an unnamed file where the file system allows it, reaches the disk, and only then
// gets a name and is renamed over the target; temporary files that an interrupted save of the
// same file left behind are removed first. A file that is replaced keeps its permissions; a new
// one gets `new_mode` less the umask. A pipe, a device or a socket is never replaced. Throws
// Failure ("Cannot save "<target>": <reason>"); the previous file then stays whole.
void ReplaceFile(const std::string& target, std::string_view content, mode_t new_mode = 0644);

}  // namespace nimbrel
