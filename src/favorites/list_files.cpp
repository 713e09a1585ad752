#include "favorites/list_files.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <iterator>
#include <string_view>
#include <system_error>

#include "platform/failure.h"
#include "platform/files.h"

namespace nimbrel {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A list file larger than this is refused: a list so long is no list of addresses.
constexpr std::size_t kListCap = 64 * kMiB;

std::string Reason(const char* doing, const std::string& path, const std::string& why) {
  return std::string(doing) + " \"" + path + "\": " + why;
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
    if (!ReadRegularFile(path, kListCap, bytes).ok()) return;
  } catch (const std::exception&) {
    return;  // no memory to hold it gives nothing, like a file that cannot be read
  }
  SplitItems(bytes, receiver);
}

void ReadLines(const std::string& path, std::vector<std::string>& list) {
  std::string bytes;
  if (const FileRead read = ReadRegularFile(path, kListCap, bytes); !read.ok())
    throw Failure(Reason("Cannot read", path, read.reason));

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
    throw Failure(Reason("Cannot look up", sFileName, std::generic_category().message(errno)));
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

std::string DisplayText(const std::string& bytes) {
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string shown = valid;
  g_free(valid);
  return shown;
}

}  // namespace nimbrel
