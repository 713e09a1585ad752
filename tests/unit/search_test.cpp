// The search address: a phrase arrives at the search service exactly as typed.
#include "browser/search.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

// Each phrase goes into the q parameter percent-encoded byte by byte from its UTF-8. Spaces become
// %20, not +, and # & + % ? = / and control characters are encoded. Only letters, digits and - . _
// ~ stay as typed, and ü becomes its two bytes, %C3%BC.
TEST(QueryAddress, EncodesThePhraseAsUtf8) {
  const std::string base = kSearchBase + "/search?hl=en&q=";
  const struct {
    std::string phrase, query;
  } cases[] = {
      {"", ""},
      {"Input your search phrase here", "Input%20your%20search%20phrase%20here"},
      {"C# & C++", "C%23%20%26%20C%2B%2B"},
      {"100% sure?", "100%25%20sure%3F"},
      {"  padded  ", "%20%20padded%20%20"},
      {"a=b/c", "a%3Db%2Fc"},
      {"unreserved-._~AZaz09", "unreserved-._~AZaz09"},
      {"grüße", "gr%C3%BC%C3%9Fe"},
      {"日本", "%E6%97%A5%E6%9C%AC"},
      {"tab\tnew\nline", "tab%09new%0Aline"},
  };
  for (const auto& c : cases) EXPECT_EQ(QueryAddress(c.phrase), base + c.query) << c.phrase;
}

TEST(QueryAddress, UsesARealSearchServiceOverHttps) {
  EXPECT_EQ(kSearchBase.rfind("https://", 0), 0u);
  EXPECT_EQ(kSearchBase.find('/', 8), std::string::npos) << "scheme and host only";
}

}  // namespace
}  // namespace nimbrel
