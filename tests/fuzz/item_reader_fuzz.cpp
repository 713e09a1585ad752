// The item reader on any bytes: every item it gives is non-empty and taken from the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "favorites/list_files.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nimbrel;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::ScratchFolder() + "/favorites.fav";
  fuzz::WriteFile(path, bytes);
  std::size_t total = 0;
  ReadItems(path, [&](const std::string& item) {
    fuzz::Check(!item.empty(), "an item is never empty");
    fuzz::Check(bytes.find(item) != std::string::npos, "an item comes from the file");
    total += item.size();
  });
  fuzz::Check(total <= bytes.size(), "items together are no longer than the file");
  return 0;
}
