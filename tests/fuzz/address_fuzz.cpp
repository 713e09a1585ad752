// Address interpretation on any text: it never loads script, never loads text with blanks
// around it, and loads only addresses with a scheme.
#include <cstddef>
#include <cstdint>
#include <string>

#include "browser/engine/rules/address.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nimbrel;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Navigation navigation = ResolveNavigation(text);
  const std::string& address = navigation.address;
  // Each kind has its own rule: kNothing carries an empty address, kLoad one with a scheme and no
  // blank at either end, and kNotAnAddress a non-empty one.
  switch (navigation.kind) {
    case Navigation::Kind::kNothing:
      fuzz::Check(address.empty(), "nothing to load has no address");
      break;
    case Navigation::Kind::kLoad: {
      fuzz::Check(!address.empty(), "a load has an address");
      fuzz::Check(address.find(':') != std::string::npos, "a load has a scheme");
      // The scheme is everything before the first colon, lowered byte by byte over A–Z only:
      // "JavaScript:void(0)" gives "JavaScript", then "javascript", so letter case cannot slip
      // past the check.
      std::string scheme = address.substr(0, address.find(':'));
      for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      fuzz::Check(scheme != "javascript", "script is never loaded");
      // Check aborts the run on an empty address above, so front() and back() always have a
      // character to read.
      const char first = address.front();
      const char last = address.back();
      fuzz::Check(first != ' ' && first != '\t' && last != ' ' && last != '\t',
                  "no blanks around a loaded address");
      break;
    }
    case Navigation::Kind::kNotAnAddress:
      fuzz::Check(!address.empty(), "what is refused is named");
      break;
  }
  return 0;
}
