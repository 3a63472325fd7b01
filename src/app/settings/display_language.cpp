/*
 * Maps ini text to a known language code and a code to its native name, both by scanning
 * kDisplayLanguages.
 */
#include "app/settings/display_language.h"

#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

std::string DisplayLanguageCode(std::string_view text) {
  const std::string t = AsciiLower(TrimControl(text));
  for (const TDisplayLanguage& l : kDisplayLanguages)
    if (l.Code == t) return t;
  return {};
}

std::string DisplayLanguageName(std::string_view code) {
  for (const TDisplayLanguage& l : kDisplayLanguages)
    if (l.Code == code) return std::string(l.NativeName);
  // An unknown code is returned as it is, so there is still something to show.
  return std::string(code);
}
