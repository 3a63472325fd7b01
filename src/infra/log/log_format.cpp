/*
 * Builds the text of one log line in rt.LDRTO_FinalText. The line holds a local time stamp, the
 * delta to the previous message, indent dots, an optional thread id, the prefix, the text cut to
 * LogDataMaxLen UTF-16 units with control bytes escaped as "$hh", and the suffix. FormatLogLine
 * drives the helpers and also stores the delta in rt.LDRTI_DeltaMs. The file also supplies the
 * system clocks and the default file and display formats.
 */
#include "infra/log/log_format.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "infra/text/text_util.h"

TLogTime LogNowSystem() {
  return std::chrono::system_clock::now();
}

int64_t LogTickSystem() {
  // steady_clock is not moved by changes to the wall clock, so intervals stay correct.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TLogFmt LogFmtDefault(TLogFmtDefType type) {
  TLogFmt f;
  f.DateTimeFormat = type == lfdtFile ? "YYYYMMDD HHNNSS ZZZ" : "HHNNSS ZZZ";
  f.DeltaTimeFormat = "%.5d";
  f.DateTimeSepar = " ";
  f.DeltaSepar = " ";
  f.LogDataMaxLen = type == lfdtFile ? 1024 : 250;
  f.LF_EncodeFormat = tctHexAnsi_0_31_NoTabCRLF;
  return f;
}

namespace {

void AppendNum(std::string& out, long v, int width) {
  char buf[24];
  // Zero-pads to the given width but never truncates, so a five-digit year prints five digits.
  std::snprintf(buf, sizeof buf, "%0*ld", width, v);
  out += buf;
}

bool MatchToken(std::string_view f, size_t i, std::string_view token) {
  if (i + token.size() > f.size()) return false;
  for (size_t k = 0; k < token.size(); ++k) {
    char c = f[i + k];
    // Tokens match in either case, so "yyyymmdd_hhnnss_zzz" works.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != token[k]) return false;
  }
  return true;
}

}  // namespace

std::string FormatLogDateTime(std::string_view format, TLogTime t) {
  using namespace std::chrono;
  auto sinceEpoch = t.time_since_epoch();
  auto secs = duration_cast<seconds>(sinceEpoch);
  long ms = static_cast<long>(duration_cast<milliseconds>(sinceEpoch - secs).count());
  // duration_cast truncates toward zero, so -1500 ms gives secs -1 and ms -500. The adjustment
  // turns this into secs -2 and ms 500.
  if (ms < 0) {  // times before 1970
    ms += 1000;
    secs -= seconds(1);
  }
  std::time_t tt = static_cast<std::time_t>(secs.count());
  std::tm tm{};
  localtime_r(&tt, &tm);
  std::string out;
  out.reserve(format.size() + 4);
  for (size_t i = 0; i < format.size();) {
    // YYYY is tested before YY so that four letters make one year. "MM" is always the month, and
    // minutes are "NN".
    if (MatchToken(format, i, "YYYY")) {
      AppendNum(out, tm.tm_year + 1900, 4), i += 4;
    } else if (MatchToken(format, i, "YY")) {
      AppendNum(out, (tm.tm_year + 1900) % 100, 2), i += 2;
    } else if (MatchToken(format, i, "MM")) {
      AppendNum(out, tm.tm_mon + 1, 2), i += 2;
    } else if (MatchToken(format, i, "DD")) {
      AppendNum(out, tm.tm_mday, 2), i += 2;
    } else if (MatchToken(format, i, "HH")) {
      AppendNum(out, tm.tm_hour, 2), i += 2;
    } else if (MatchToken(format, i, "NN")) {
      AppendNum(out, tm.tm_min, 2), i += 2;
    } else if (MatchToken(format, i, "SS")) {
      AppendNum(out, tm.tm_sec, 2), i += 2;
    } else if (MatchToken(format, i, "ZZZ")) {
      AppendNum(out, ms, 3), i += 3;
    } else {
      out += format[i++];
    }
  }
  return out;
}

std::string FormatLogDelta(std::string_view format, int32_t deltaMs) {
  // Integer conversions do not depend on the locale.
  std::string f(format);
  char buf[64];
  // The first try uses a 64-byte buffer. If the output is longer, n gives the needed length for a
  // second pass. For example, "%.5d" with 42 gives "00042".
  int n = std::snprintf(buf, sizeof buf, f.c_str(), deltaMs);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), f.c_str(), deltaMs);
  big.resize(static_cast<size_t>(n));
  return big;
}

std::string EncodeLogText(std::string_view text, TTextCodeType type) {
  if (type == tctNone) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    // '$' is always escaped because it marks escapes, so it becomes "$24" and byte 1 becomes
    // "$01". Bytes of 128 and above are kept, so UTF-8 passes through.
    bool keep = c >= 32 && c != '$';
    if (type == tctHexAnsi_0_31_NoTabCRLF && (c == '\t' || c == '\n' || c == '\r')) keep = true;
    if (keep) {
      out += ch;
    } else {
      out += '$';
      out += HexDigitChar(c >> 4);
      out += HexDigitChar(c & 15);
    }
  }
  return out;
}

std::string_view CutToUtf16Units(std::string_view text, int maxUnits) {
  // UTF-16 units never outnumber UTF-8 bytes, so short text needs no scan.
  if (maxUnits < 0 || text.size() <= static_cast<size_t>(maxUnits)) return text;
  size_t units = 0;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Four-byte sequences count as two UTF-16 units. With a maximum of 3, "ab" followed by a
    // four-byte character stops at "ab", because 2 + 2 > 3.
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    size_t u = len == 4 ? 2 : 1;
    if (units + u > static_cast<size_t>(maxUnits)) break;
    units += u;
    i += len;
    // Skip stray continuation bytes so a character is never split.
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  // The min guards against a truncated sequence at the end pushing i past the size.
  return text.substr(0, std::min(i, text.size()));
}

int32_t LogDeltaMs(TLogTime last, TLogTime act) {
  if (last == TLogTime{}) return 0;
  double ms = std::chrono::duration<double, std::milli>(act - last).count();
  double r = std::round(ms);
  // Deltas are clamped to the int32 range.
  if (r > 2147483647.0) return INT32_MAX;
  if (r < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

std::string LogThreadPrefix() {
  char buf[16];
  std::snprintf(buf, sizeof buf, "{%08X}",
                static_cast<unsigned>(static_cast<uint32_t>(::syscall(SYS_gettid))));
  return buf;
}

void FormatLogLine(const TLogFmt& fmt, const TLogData& data, TLogDataRT& rt) {
  std::string& out = rt.LDRTO_FinalText;
  out.clear();
  if (!fmt.DateTimeFormat.empty()) {
    // LogTimeOffset is subtracted before the time is formatted.
    out += FormatLogDateTime(fmt.DateTimeFormat, rt.LDRTI_LogDateTime_Act - fmt.LogTimeOffset);
    out += fmt.DateTimeSepar;
  }
  rt.LDRTI_DeltaMs = LogDeltaMs(rt.LDRTI_LogDateTime_Last, rt.LDRTI_LogDateTime_Act);
  if (!fmt.DeltaTimeFormat.empty()) {
    out += FormatLogDelta(fmt.DeltaTimeFormat, rt.LDRTI_DeltaMs);
    out += fmt.DeltaSepar;
  }
  // Indentation is clamped to 0 to 8 dots.
  int indent = std::min(std::max(rt.LDRTS_LogPrefixLevelLDRT, 0), 8);
  out.append(static_cast<size_t>(indent), '.');
  if ((fmt.LogFmtOpts & lfoAddThreadPrefix) || (data.LogDataOpts & ldoForceThreadPrefix))
    out += LogThreadPrefix();
  out += data.LD_TextPrefix;
  // The text is cut before encoding to bound the work, and cut again afterwards because each
  // escape turns one byte into three.
  std::string_view text = CutToUtf16Units(data.LD_Text, fmt.LogDataMaxLen);
  std::string encoded = EncodeLogText(text, fmt.LF_EncodeFormat);
  out += CutToUtf16Units(encoded, fmt.LogDataMaxLen);
  out += fmt.TextSuffixLogFmt;
  if (fmt.LogFmtOpts & lfoTrimResult) {
    // When the trim option is set, trailing whitespace is removed, and an all-whitespace line
    // becomes empty.
    size_t end = out.find_last_not_of(" \t\r\n");
    out.resize(end == std::string::npos ? 0 : end + 1);
  }
}
