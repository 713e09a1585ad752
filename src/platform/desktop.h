// The desktop's own programs for the user's files: the default program for a file's type, and
// the file manager.
#pragma once

#include <string>

namespace nimbrel {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Opens the file at `path` (absolute) with the desktop's default program for its type. Throws
  // Failure ("Cannot open "<path>": <reason>").
  virtual void Open(const std::string& path) = 0;
  // Shows the file at `path` (absolute) in the desktop's file manager, in its folder. Throws
  // Failure ("Cannot show "<path>" in its folder: <reason>").
  virtual void ShowInFolder(const std::string& path) = 0;
};

// The real one: GIO's default programs, and the file manager over the session bus
// (org.freedesktop.FileManager1); without a file manager, the folder opens with its default
// program.
class GioDesktop : public Desktop {
 public:
  void Open(const std::string& path) override;
  void ShowInFolder(const std::string& path) override;
};

}  // namespace nimbrel
