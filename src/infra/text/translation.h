#pragma once
// Every text a person sees is written in Czech, the source language, and goes through one
// way to the screen, in every layer:
//   - a text used where it is written: TavTr("Context", "text");
//   - a text kept in a table or constant: marked TAV_TRANSLATE_NOOP("Context", "text") and
//     passed through TavTr(context, constant) where it is shown;
//   - a text with values in it: one whole template with %1, %2 … (word order differs between
//     languages), filled by FillTemplate after TavTr.
// lupdate extracts both marks (scripts/update-translations). Without a translator (the tools, the
// tests of the lower layers) TavTr gives the Czech text back unchanged; the window installs
// one that asks Qt's translators for the chosen language, so layers without Qt need none.
#include <initializer_list>
#include <string>
#include <string_view>

#define TAV_TRANSLATE_NOOP(context, text) text

// Translates `source` (UTF-8) in `context`; returns it unchanged when no translation exists.
using TTranslateFn = std::string (*)(const char* context, const char* source);

// Installed once at start, before any thread that shows texts starts; nullptr removes it.
void SetTranslator(TTranslateFn translator);
std::string TavTr(const char* context, const char* source);
// `text` with %1 … %9 replaced by args[0] … args[8] (in one pass: a value holding "%2" stays
// as it is); "%%" is a single "%", a number without an argument stays as written.
std::string FillTemplate(std::string_view text, std::initializer_list<std::string_view> args);
