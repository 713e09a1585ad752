// A download's name from any server name and address: valid UTF-8 without hidden characters,
// never empty, never longer than a folder takes, never a path or a hidden file, and already
// safe, so that making it safe again changes nothing.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "browser/engine/rules/downloads.h"
#include "fuzz_support.h"

namespace {

void CheckName(const std::string& name) {
  using nimbrel::fuzz::Check;
  Check(nimbrel::fuzz::IsVisibleUtf8(name), "a name is valid UTF-8 without hidden characters");
  Check(!name.empty(), "a name is never empty");
  Check(name.size() <= nimbrel::kMaxFileNameBytes, "a name fits in a folder");
  Check(name.find_first_of("/\\") == std::string::npos, "a name is no path");
  Check(name.front() != '.' && name.front() != ' ', "a name starts with no dot or blank");
  Check(name.back() != ' ', "a name ends with no blank");
  Check(nimbrel::SafeFileName(name) == name, "a safe name stays as it is");
  const std::string numbered = nimbrel::NumberedName(name, 1234);
  Check(numbered.size() <= nimbrel::kMaxFileNameBytes && nimbrel::fuzz::IsVisibleUtf8(numbered),
        "a numbered name fits and stays whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The server's name, then after the first line end the address.
  const std::size_t end = bytes.find('\n');
  const std::string suggested = bytes.substr(0, end);
  const std::string uri = end == std::string::npos ? "" : bytes.substr(end + 1);
  CheckName(nimbrel::DownloadFileName(suggested, uri));
  CheckName(nimbrel::DownloadFileName("", uri));
  CheckName(nimbrel::SafeFileName(bytes));
  return 0;
}
