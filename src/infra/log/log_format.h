#pragma once
// Line format of a log provider: time stamp, delta to the previous line, prefixes, the
// text with control characters encoded, suffix.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "infra/log/log_data.h"

// How control characters in a text are written.
enum TTextCodeType { tctNone, tctHexAnsi_0_31, tctHexAnsi_0_31_NoTabCRLF };

enum TLogFmtOpt : uint32_t {
  lfoLogDecodeHexTxt = 1u << 0,
  lfoTrimResult = 1u << 1,
  lfoAddThreadPrefix = 1u << 2,
};
using TLogFmtOpts = uint32_t;

enum TLogFmtDefType { lfdtFile, lfdtDisplay };

struct TLogFmt {
  std::string DateTimeFormat;   // tokens YYYY YY MM DD HH NN SS ZZZ (any case); empty = none
  std::string DeltaTimeFormat;  // printf form with one int ("%.5d"); empty = none
  std::string DateTimeSepar;
  std::string DeltaSepar;
  std::chrono::milliseconds LogTimeOffset{0};
  std::string TextSuffixLogFmt;
  int LogDataMaxLen = -1;  // in UTF-16 code units; -1 = unlimited
  std::string LogDataTextAndDataSepar;
  TTextCodeType LF_EncodeFormat = tctNone;
  TLogFmtOpts LogFmtOpts = 0;
};

TLogFmt LogFmtDefault(TLogFmtDefType type);

// Local-time formatting with the tokens above; other characters are copied.
std::string FormatLogDateTime(std::string_view format, TLogTime t);
// printf-style formatting of the delta ("%.5d": 1500 -> "01500").
std::string FormatLogDelta(std::string_view format, int32_t deltaMs);
// Control characters as "$" + two hex digits, "$" as "$24" (by encoding type).
std::string EncodeLogText(std::string_view text, TTextCodeType type);
// Cuts a UTF-8 text to at most maxUnits UTF-16 code units (never inside a character).
std::string_view CutToUtf16Units(std::string_view text, int maxUnits);
// Milliseconds from last to act, rounded; 0 when there is no last.
int32_t LogDeltaMs(TLogTime last, TLogTime act);
// "{" + thread id as eight upper-case hex digits + "}".
std::string LogThreadPrefix();

// Fills rt.LDRTI_DeltaMs and rt.LDRTO_FinalText from the stamps already in rt.
void FormatLogLine(const TLogFmt& fmt, const TLogData& data, TLogDataRT& rt);
