// Spell checking in page text fields.
#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace nimbrel {

// Turns on spell checking for the pages of `context` in the languages of the user's locale
// that have an installed dictionary (English where the locale names none); with no dictionary
// that fits, checking stays off, without a word.
void SetUpSpellChecking(WebKitWebContext* context);

}  // namespace nimbrel
