// The line reader on any bytes: lines are non-empty, hold no CR, and follow one another in the
// file, each ended by CR (and the LF right after it) or the file's end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "favorites/list_files.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nimbrel;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::ScratchFolder() + "/history.txt";
  fuzz::WriteFile(path, bytes);
  std::vector<std::string> lines;
  ReadLines(path, lines);
  std::size_t at = 0;
  for (const std::string& line : lines) {
    fuzz::Check(!line.empty(), "a line is never empty");
    fuzz::Check(line.find('\r') == std::string::npos, "a line holds no CR");
    fuzz::Check(bytes.compare(at, line.size(), line) == 0, "lines are read in file order");
    at += line.size();
    if (at < bytes.size()) {
      fuzz::Check(bytes[at] == '\r', "a CR ends each line");
      ++at;
      if (at < bytes.size() && bytes[at] == '\n') ++at;
    }
  }
  // Reading stopped at the end or at an empty line.
  fuzz::Check(at == bytes.size() || bytes[at] == '\r', "only an empty line ends reading early");
  return 0;
}
