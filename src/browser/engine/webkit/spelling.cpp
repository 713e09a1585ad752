#include "browser/engine/webkit/spelling.h"

#include <enchant.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "browser/engine/rules/spelling.h"

namespace nimbrel {
namespace {

// The dictionaries enchant finds on this system, by their language tags. WebKit checks with
// enchant too, so these are exactly the languages it can load.
std::vector<std::string> InstalledDictionaries() {
  std::vector<std::string> tags;
  EnchantBroker* broker = enchant_broker_init();
  if (broker == nullptr) return tags;
  enchant_broker_list_dicts(
      broker,
      [](const char* tag, const char*, const char*, const char*, void* data) {
        static_cast<std::vector<std::string>*>(data)->emplace_back(tag);
      },
      &tags);
  enchant_broker_free(broker);
  return tags;
}

}  // namespace

void SetUpSpellChecking(WebKitWebContext* context) {
  static const std::vector<std::string> languages =
      SpellingLanguages(LocaleFromEnvironment(), InstalledDictionaries());
  if (languages.empty()) {
    webkit_web_context_set_spell_checking_enabled(context, FALSE);
    return;
  }
  std::vector<const char*> names;
  for (const std::string& language : languages) names.push_back(language.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, names.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace nimbrel
