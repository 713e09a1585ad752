#include "browser/engine/rules/spelling.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace nimbrel {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

// "de-at.UTF-8@euro" -> "de_AT": the codeset and modifier dropped, the language in small and
// the territory in capital letters.
std::string Normalized(std::string tag) {
  tag = tag.substr(0, tag.find_first_of(".@"));
  std::replace(tag.begin(), tag.end(), '-', '_');
  const auto underscore = tag.find('_');
  for (std::size_t i = 0; i < tag.size(); ++i) {
    const auto c = static_cast<unsigned char>(tag[i]);
    tag[i] = static_cast<char>(i < underscore ? std::tolower(c) : std::toupper(c));
  }
  return tag;
}

std::string LanguageOf(const std::string& tag) { return tag.substr(0, tag.find('_')); }

bool NamesNoLanguage(const std::string& locale) {
  return locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

// The languages the locale asks for, most wanted first. As gettext reads them: the first of
// LC_ALL, LC_MESSAGES and LANG that is set is the locale; LANGUAGE's list comes before it unless
// the locale is "C", which switches every language off.
std::vector<std::string> Wanted(const LocaleVariables& locale) {
  std::string chosen = !locale.lc_all.empty()        ? locale.lc_all
                       : !locale.lc_messages.empty() ? locale.lc_messages
                                                     : locale.lang;
  std::vector<std::string> wanted;
  if (NamesNoLanguage(chosen)) return wanted;
  std::istringstream list(locale.language);
  for (std::string entry; std::getline(list, entry, ':');)
    if (!NamesNoLanguage(entry)) wanted.push_back(Normalized(entry));
  wanted.push_back(Normalized(chosen));
  return wanted;
}

// The dictionary for one language: its own ("de_AT", or "de_AT_frami"), else the language's
// home territory's ("de_DE"), else any of the language's.
const std::string* DictionaryFor(const std::string& wanted,
                                 const std::vector<std::string>& dictionaries) {
  const std::string language = LanguageOf(wanted);
  std::string home = language;
  std::transform(home.begin(), home.end(), home.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  home = language + "_" + home;
  const std::string* own = nullptr;
  const std::string* home_one = nullptr;
  const std::string* any = nullptr;
  for (const std::string& dictionary : dictionaries) {
    const std::string tag = Normalized(dictionary);
    const auto matches = [&](const std::string& name) {
      return tag == name || tag.starts_with(name + "_");
    };
    if (wanted.find('_') != std::string::npos && matches(wanted) && own == nullptr)
      own = &dictionary;
    if (matches(home) && home_one == nullptr) home_one = &dictionary;
    if (LanguageOf(tag) == language && any == nullptr) any = &dictionary;
  }
  return own != nullptr ? own : home_one != nullptr ? home_one : any;
}

}  // namespace

LocaleVariables LocaleFromEnvironment() {
  return {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")};
}

std::vector<std::string> SpellingLanguages(const LocaleVariables& locale,
                                           const std::vector<std::string>& dictionaries) {
  std::vector<std::string> wanted = Wanted(locale);
  if (wanted.empty()) wanted.push_back("en_US");
  std::vector<std::string> chosen;
  for (const std::string& language : wanted) {
    const std::string* dictionary = DictionaryFor(language, dictionaries);
    if (dictionary != nullptr &&
        std::find(chosen.begin(), chosen.end(), *dictionary) == chosen.end())
      chosen.push_back(*dictionary);
  }
  return chosen;
}

}  // namespace nimbrel
