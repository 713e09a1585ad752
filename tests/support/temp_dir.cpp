/*
 * Makes a fresh folder under the system's temporary folder for each TempDir and removes it, with
 * all it holds, when the TempDir goes. It also writes and reads whole files inside it.
 */
#include "support/temp_dir.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace nimbrel::test {

TempDir::TempDir() {
  GError* error = nullptr;
  // g_dir_make_tmp replaces XXXXXX with a unique suffix and creates the folder, so each TempDir
  // gets its own.
  gchar* made = g_dir_make_tmp("nimbrel-test-XXXXXX", &error);
  if (made == nullptr) {
    std::string reason = error ? error->message : "unknown";
    g_clear_error(&error);
    throw std::runtime_error("cannot make a temporary folder: " + reason);
  }
  path_ = made;
  g_free(made);
}

TempDir::~TempDir() {
  // Errors go into ignored, so the destructor never throws. Each folder gets owner rights in the
  // loop body before increment enters it, so the walk can descend into it.
  std::error_code ignored;
  // Tests may leave read-only folders behind; give write access back before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  // trunc drops earlier contents; a failed open or write leaves the stream failed and throws.
  std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write fixture " + name);
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(*this / name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDir::Exists(const std::string& name) const {
  return std::filesystem::exists(*this / name);
}

std::set<std::string> FileNames(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ignored;
  // Only names directly in `folder`, sorted. A missing folder gives an empty set, since the
  // error_code constructor then yields the end iterator.
  for (auto it = std::filesystem::directory_iterator(folder, ignored);
       it != std::filesystem::directory_iterator(); it.increment(ignored))
    names.insert(it->path().filename().string());
  return names;
}

}  // namespace nimbrel::test
