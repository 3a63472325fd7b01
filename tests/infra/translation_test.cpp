// The one way shown texts reach the screen from layers without Qt: TavTr and its templates.
#include "infra/text/translation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FillTemplate, ReplacesNumberedPlaceholdersInOnePass) {
  struct TCase {
    const char* text;
    std::initializer_list<std::string_view> args;
    const char* want;
  };
  const TCase cases[] = {
      {"Změnit vzhled na %1?", {"Tmavý režim (zelená)"}, "Změnit vzhled na Tmavý režim (zelená)?"},
      // Word order of the target language: the second value first.
      {"%2 auf Port %1", {"9110", "UDP"}, "UDP auf Port 9110"},
      // A value that looks like a placeholder stays as it is.
      {"%1, port %2", {"%2", "80"}, "%2, port 80"},
      {"100%% %1", {"x"}, "100% x"},
      // No value for the number: written as it is; a lone % at the end too.
      {"a %3 b %", {"x"}, "a %3 b %"},
      {"", {"x"}, ""},
      {"Není vyplněn \r\nbezp. kód serveru", {}, "Není vyplněn \r\nbezp. kód serveru"},
  };
  for (const TCase& c : cases) EXPECT_EQ(FillTemplate(c.text, c.args), c.want) << c.text;
}

std::string Marked(const char* context, const char* source) {
  return std::string("[") + context + "|" + source + "]";
}

TEST(TavTr, CzechWithoutTranslatorAndTheInstalledOneOtherwise) {
  EXPECT_EQ(TavTr("TDesignMenu", "Obnovit"), "Obnovit");
  EXPECT_EQ(TavTr("TDesignMenu", nullptr), "");
  SetTranslator(&Marked);
  EXPECT_EQ(TavTr("TDesignMenu", "Obnovit"), "[TDesignMenu|Obnovit]");
  SetTranslator(nullptr);
  EXPECT_EQ(TavTr("TDesignMenu", "Obnovit"), "Obnovit");
  // The mark is the text itself: tables keep their Czech source.
  constexpr const char* kMarked = TAV_TRANSLATE_NOOP("TSaleView", "K úhradě");
  EXPECT_STREQ(kMarked, "K úhradě");
}

}  // namespace
