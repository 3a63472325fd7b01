#pragma once
// Numbered error texts: the process-wide table (shipped resources plus override files beside
// the program), the numbering scheme with its E numbers, merging a table text with a
// caller's own text, and the information/error classification the log uses.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "infra/errors/error_numbers.h"

// Error numbers above this value are E numbers: kErrE + main * 100 + sub (sub 0..99).
inline constexpr int32_t kErrE = 10000000;

// Table: number -> text (UTF-8, escapes not yet decoded).
using TErrorTable = std::map<int32_t, std::string>;

// Key of a table line -> number ("105" -> 105, "E2010.1" -> 10201001); defaultNr when the
// main number is not an integer.
int32_t ParseErrorNumber(std::string_view key, int32_t defaultNr = kErrKeyNotParsed);

// Decimal, or "E" + main (3 digits at least) + "." + sub (2 digits) for E numbers. With
// bracket: "[" + number + "]:". With infoEmpty: numbers up to 1 give "".
std::string FormatErrorNumber(int32_t n, bool bracket = false, bool infoEmpty = false);

bool IsInfoNumber(int32_t n, bool include900Range = false);
bool IsErrorNumber(int32_t n);
bool IsErrorFileNumber(int32_t n);
// Run-time lists (empty unless a program fills them); E numbers compare by main number.
void SetRuntimeInfoNumbers(std::vector<int32_t> numbers);

// Adds the entries of a table text (UTF-8 lines) to table: later entries replace earlier
// ones, an empty text removes the number.
void ParseErrorTableText(std::string_view text, TErrorTable& table);

// Builds the table from the two resources and the override files AppDir + "RQerrors.ini"
// and AppDir + AppExeBaseName + ".errors.ini" (Windows-1250), and installs it.
void LoadErrorTables();
// Same with explicit override files (empty path = none); used by LoadErrorTables and tests.
void LoadErrorTablesFrom(const std::string& generalOverrideFile,
                         const std::string& appOverrideFile);
// Installs a table as the process-wide one (tests; start-up uses LoadErrorTables).
void SetErrorTable(TErrorTable table);

// The table text for n (falls back to sub 0 for E numbers, then to "%s" or
// "Neznámá chyba %s"), escapes decoded.
std::string ErrorTableText(int32_t n, std::string_view callerText);
// Backslash escapes of table texts ("\r\n", "\#065", "\x41", ...).
std::string DecodeTextEscapes(std::string_view text);
// Merges a table text with the caller's text.
std::string CombineErrorText(int32_t n, std::string_view tableText, std::string_view callerText);
// CombineErrorText(n, ErrorTableText(n, callerText), callerText).
std::string ErrorTextFor(int32_t n, std::string_view callerText);
