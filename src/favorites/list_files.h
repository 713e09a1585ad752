// The favorites and history list files: 8-bit text, one CR LF after every line written.
// Entries are bytes: text that is not valid UTF-8 is read and written back untouched.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nimbrel {

// Gives every non-empty item of the file at `path`, in file order, to `receiver`. Items are
// separated by commas and line ends (CR, CR LF or LF); an item in double quotes may hold
// commas, spaces and line ends. A missing or unreadable file gives nothing, and so does
// anything but a regular file (after links: a FIFO, a device, a folder) or a file larger than
// 64 MiB: the file's troubles are never thrown or reported (what `receiver` itself throws passes
// through).
void ReadItems(const std::string& path, const std::function<void(const std::string&)>& receiver);

// Appends the file's lines to `list` up to (not including) the first empty line. Only CR
// (with a LF right after it) ends a line. Throws Failure naming the file and the reason when it
// cannot be opened or read, is not a regular file ("not a regular file") or is larger than
// 64 MiB ("larger than 64 MiB"); `list` is then left as it was.
void ReadLines(const std::string& path, std::vector<std::string>& list);

// Whether sFileName names an ordinary file (or a link to one) whose name is visible, i.e.
// does not begin with '.'. A name that is not found gives false; any other trouble looking
// it up throws Failure.
bool FileExists(const std::string& sFileName);

// Writes a new favorites file holding one empty line, replacing any file of that name.
// Throws Failure; the previous file then stays whole.
void CreateFavoritesFile(const std::string& path);

// Replaces the file at Directory (a file path) by one line per non-empty entry of thelist.
// Empty entries are left out: an empty line would end the list at the next ReadLines. A link
// stays a link: the file it leads to is replaced. Throws Failure; the previous file then stays
// whole, and no temporary file is left, even by a save cut short by a crash.
void SaveListBox(const std::string& Directory, const std::vector<std::string>& thelist);

// The entry as a widget can show it: valid UTF-8 unchanged, each byte that is not part of a
// valid UTF-8 sequence replaced by U+FFFD, and so is a NUL byte, which would cut the text short.
std::string DisplayText(const std::string& bytes);

}  // namespace nimbrel
