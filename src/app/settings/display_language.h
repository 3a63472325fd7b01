#pragma once
// The languages the display speaks ([Settings] Language=). Czech is the source language and
// the default: an installation never changes language by itself (the system locale is not
// asked).
#include <array>
#include <string>
#include <string_view>

struct TDisplayLanguage {
  std::string_view Code;        // ini value and translation file suffix
  std::string_view NativeName;  // shown in the language's own words, in every language
};

inline constexpr std::string_view kDefaultDisplayLanguage = "cs";
inline constexpr std::array<TDisplayLanguage, 5> kDisplayLanguages{{
    {"cs", "Čeština"},
    {"en", "English"},
    {"de", "Deutsch"},
    {"sk", "Slovenčina"},
    {"pl", "Polski"},
}};

// The language code for an ini value (spaces and letter case ignored); "" when unknown.
std::string DisplayLanguageCode(std::string_view text);
// Native name of a known code; the code itself otherwise.
std::string DisplayLanguageName(std::string_view code);
