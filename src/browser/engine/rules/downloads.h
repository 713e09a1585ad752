// Downloaded files: their folder, a safe and free name, and whole-or-nothing writing through a
// temporary file in the same folder that takes the final name only once it is complete.
#pragma once

#include <chrono>
#include <set>
#include <string>

namespace nimbrel {

// The longest file name the folder takes, in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;

// The name a downloaded file gets before the free-name rule: the server's name (`suggested`),
// else the last part of the address's path, percent-decoded, else "download"; made safe by
// SafeFileName.
std::string DownloadFileName(const std::string& suggested, const std::string& uri);

// A name that stays inside its folder and shows as it is: VisibleText (valid UTF-8, no control,
// bidirectional or other hidden characters), then no '/' or '\', no leading dot or blank, no
// trailing blank, at most kMaxFileNameBytes bytes (cut at a whole character, the extension
// kept), and "download" when nothing is left.
std::string SafeFileName(const std::string& name);

// The n-th choice for `name`: the name itself for 0, then "report (1).pdf", "report (2).pdf"…,
// shortened before the number when it would grow past kMaxFileNameBytes.
std::string NumberedName(const std::string& name, int n);

// The first n from 0 up whose NumberedName is neither in `folder` nor in `taken`.
int FreeNameNumber(const std::string& folder, const std::string& name,
                   const std::set<std::string>& taken = {});

// Where downloads go: the user's download folder (made if missing), else the home folder.
std::string DownloadFolder(const std::string& user_download_folder, const std::string& home);

// A hidden name of ours in `folder` for a download's data, its full path: no file has it now and
// it is not in `taken`. The file is left for the engine to make, which makes it only where no
// file is (a name someone takes meanwhile fails that download, and overwrites nothing). Throws
// Failure when the folder cannot take a new file.
std::string TempFileName(const std::string& folder, const std::set<std::string>& taken = {});

// Removes from `folder` what downloads of an earlier run left: regular files named as
// TempFileName names them, or so with ".wkdownload" after it (WebKit's data beside its
// destination), last modified at least `older_than` ago. Links are not followed; nothing else
// is touched, and a folder that cannot be read or a file that cannot be removed is let be.
// A download of ours that has written nothing for that long would lose its file: call it
// before any starts.
void RemoveStalePartialFiles(const std::string& folder,
                             std::chrono::seconds older_than = std::chrono::minutes(1));

// Gives the complete file at `temp` its final name in `folder`: NumberedName(name, n) for the
// first n from `first` up that does not exist at that moment. An existing file is never
// replaced. Returns the name taken; throws Failure (the temporary file stays) if none can be.
std::string CommitFile(const std::string& temp, const std::string& folder, const std::string& name,
                       int first = 0);

// Removes a file if it is there; a missing file is no failure.
void RemoveFile(const std::string& path);

}  // namespace nimbrel
