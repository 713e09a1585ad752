// Which dictionaries check what is typed into a page: the languages of the user's locale that a
// dictionary is installed for, or English where the locale names no language.
#pragma once

#include <string>
#include <vector>

namespace nimbrel {

// The locale variables that name the user's languages, as the environment holds them (empty
// when unset).
struct LocaleVariables {
  std::string language = {};     // LANGUAGE: a list of languages, "de_AT:de:en"
  std::string lc_all = {};       // LC_ALL
  std::string lc_messages = {};  // LC_MESSAGES
  std::string lang = {};         // LANG: "de_AT.UTF-8"
};

// The locale variables of this process.
LocaleVariables LocaleFromEnvironment();

// The dictionaries to check with, most wanted first, each an entry of `dictionaries` (the
// installed ones, named "en_US", "pt_BR", "de_DE_frami" …). A language with no dictionary of its
// own territory takes one of another territory ("en_AU" takes "en_US"); a locale that names no
// language ("C", "POSIX", none) takes English. Empty: no installed dictionary fits, so nothing is
// checked.
std::vector<std::string> SpellingLanguages(const LocaleVariables& locale,
                                           const std::vector<std::string>& dictionaries);

}  // namespace nimbrel
