// The address of a web search.
#pragma once

#include <string>

namespace nimbrel {

// The web-search service the search box sends its phrases to.
inline const std::string kSearchBase = "https://www.google.com";

// The results address for a phrase: the base, "/search?hl=en&q=", then the phrase as UTF-8,
// percent-encoded so that it arrives exactly as typed ("C# & C++" is not cut at # or &).
std::string QueryAddress(const std::string& phrase);

}  // namespace nimbrel
