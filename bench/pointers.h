// Strings as a program's argument or environment vector, for posix_spawn.
#pragma once

#include <string>
#include <vector>

namespace nimbrel::bench {

// Null-terminated; it points into `strings`, which must outlive it.
inline std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace nimbrel::bench
