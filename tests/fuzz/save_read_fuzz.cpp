// Saving a list and reading it back: every non-empty entry without a CR comes back byte for
// byte, in order; the item reader then gives nothing that was not saved.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "favorites/list_files.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nimbrel;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Entries are the input's pieces between CRs: a CR inside an entry would end its line.
  std::vector<std::string> entries;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= bytes.size(); ++at) {
    if (at == bytes.size() || bytes[at] == '\r') {
      entries.push_back(bytes.substr(start, at - start));
      start = at + 1;
    }
  }
  const std::string path = fuzz::ScratchFolder() + "/favorites.fav";
  SaveListBox(path, entries);

  std::vector<std::string> expected;
  for (const std::string& entry : entries)
    if (!entry.empty()) expected.push_back(entry);
  std::vector<std::string> loaded;
  ReadLines(path, loaded);
  fuzz::Check(loaded == expected, "saved entries load back byte for byte");

  std::string saved;
  for (const std::string& entry : expected) saved += entry + "\r\n";
  ReadItems(path, [&](const std::string& item) {
    fuzz::Check(saved.find(item) != std::string::npos, "an item comes from what was saved");
  });
  return 0;
}
