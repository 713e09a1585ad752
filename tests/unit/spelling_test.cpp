// Which dictionaries check what is typed into a page, from the user's locale and the
// dictionaries installed.
#include "browser/engine/rules/spelling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel {
namespace {

// One scenario gives the locale variables set, the dictionaries installed, and the dictionary
// names expected, in order.
struct Case {
  const char* what;
  LocaleVariables locale;
  std::vector<std::string> installed;
  std::vector<std::string> expected;
};

const std::vector<std::string> kEnglishOnly{"en_US"};
// kMany mixes the forms a dictionary name takes: language with territory, a variant after the
// territory as in de_DE_frami, and language alone as in fr.
const std::vector<std::string> kMany{"de_CH", "de_DE_frami", "en_GB", "en_US", "fr", "pt_BR"};

// The cases fix these rules. LC_ALL is chosen before LC_MESSAGES, and LC_MESSAGES before LANG.
// LANGUAGE's colon-separated list comes first but is ignored under POSIX. C, POSIX or no locale
// give en_US. A language takes its own territory first, then its home territory (de_DE for de_AT),
// then any dictionary of the language. Names match ignoring case, hyphen, codeset and modifier,
// each dictionary appears once, and a language without one adds nothing.
const Case kCases[] = {
    {"an English locale", {.lang = "en_US.UTF-8"}, kEnglishOnly, {"en_US"}},
    {"no locale at all", {}, kEnglishOnly, {"en_US"}},
    {"the C locale", {.lang = "C.UTF-8"}, kEnglishOnly, {"en_US"}},
    {"POSIX ignores LANGUAGE", {.language = "de", .lang = "POSIX"}, kMany, {"en_US"}},
    {"a locale without a dictionary checks nothing", {.lang = "de_DE.UTF-8"}, kEnglishOnly, {}},
    {"no dictionary installed", {.lang = "en_US.UTF-8"}, {}, {}},
    {"another territory of the language", {.lang = "en_AU.UTF-8"}, kEnglishOnly, {"en_US"}},
    {"its own territory first", {.lang = "en_GB.UTF-8"}, kMany, {"en_GB"}},
    {"a dictionary with a variant", {.lang = "de_DE.UTF-8"}, kMany, {"de_DE_frami"}},
    {"the language's home territory before others", {.lang = "de_AT.UTF-8"}, kMany,
     {"de_DE_frami"}},
    {"a dictionary of the language only", {.lang = "fr_CA.UTF-8"}, kMany, {"fr"}},
    {"LANGUAGE's list first, then LANG",
     {.language = "pt_BR:fr", .lang = "de_CH.UTF-8"},
     kMany,
     {"pt_BR", "fr", "de_CH"}},
    {"each dictionary once", {.language = "en_GB:en", .lang = "en_GB.UTF-8"}, kMany, {"en_GB"}},
    {"LC_ALL before LC_MESSAGES before LANG",
     {.lc_all = "fr_FR.UTF-8", .lc_messages = "de_DE", .lang = "en_US"},
     kMany,
     {"fr"}},
    {"LC_MESSAGES before LANG", {.lc_messages = "pt_BR", .lang = "en_US"}, kMany, {"pt_BR"}},
    {"spelling and modifiers of locale names", {.lang = "EN-gb.utf8@euro"}, kMany, {"en_GB"}},
    {"a language without a dictionary is skipped",
     {.language = "sv:en_US", .lang = "sv_SE.UTF-8"},
     kMany,
     {"en_US"}},
};

TEST(SpellingLanguages, FollowTheLocaleAndTheInstalledDictionaries) {
  // Each case's description is printed on failure, so the broken rule is named.
  for (const Case& c : kCases)
    EXPECT_EQ(SpellingLanguages(c.locale, c.installed), c.expected) << c.what;
}

}  // namespace
}  // namespace nimbrel
