/*
 * Gives the process's two folders, each read through std::filesystem and turned into a Failure
 * carrying the system's message when the read fails.
 */
#include "platform/folders.h"

#include <filesystem>

#include "platform/failure.h"

namespace nimbrel {

namespace {

std::string ExecutableFolder() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw Failure("Cannot find the application folder: " + error.message());
  return exe.parent_path().string();
}

std::string CurrentFolder() {
  std::error_code error;
  const auto here = std::filesystem::current_path(error);
  if (error) throw Failure("Cannot find the working folder: " + error.message());
  return here.string();
}

}  // namespace

Folders ProcessFolders() {
  // ExecutableFolder runs once here, but CurrentFolder is passed uncalled, so each use sees any
  // later change of directory.
  return Folders{ExecutableFolder(), &CurrentFolder};
}

}  // namespace nimbrel
