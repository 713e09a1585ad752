// A folder of its own for one test, removed with everything in it afterwards.
#pragma once

#include <set>
#include <string>

namespace nimbrel::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Whole-file helpers for fixtures: bytes in, bytes out.
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

// Every name in a folder, hidden ones included; none when it cannot be read.
std::set<std::string> FileNames(const std::string& folder);

}  // namespace nimbrel::test
