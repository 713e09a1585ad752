// The two folders the browser's files live in.
#pragma once

#include <functional>
#include <string>

namespace nimbrel {

struct Folders {
  // The folder that holds the executable.
  std::string application;
  // The process's current folder, asked each time a file operation runs.
  std::function<std::string()> working;
};

// The folders of this process: the executable's folder and the current folder.
Folders ProcessFolders();

}  // namespace nimbrel
