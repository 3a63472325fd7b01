/*
 * Holds the error-number text table and turns a number plus a caller's text into one message.
 * LoadErrorTablesFrom builds the table from two built-in resources and two override files, later
 * sources overriding earlier ones, and publishes it whole through SetErrorTable. ErrorTableText
 * looks a number up, and ErrorTextFor merges the found text with the caller's. Numbers are plain
 * decimals or E-numbers, which pack a main and a sub-number above kErrE; ParseErrorNumber and
 * FormatErrorNumber convert between key text and number. The Is*Number tests sort numbers into
 * info and error classes by fixed ranges plus a runtime list.
 */
#include "infra/errors/error_texts.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "infra/log/log_snapshot.h"
#include "infra/resources.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace {

using TTablePtr = std::shared_ptr<const TErrorTable>;
using TListPtr = std::shared_ptr<const std::vector<int32_t>>;

// Replaced whole, so readers on any thread never see a half-built table.
TSharedSnapshot<const TErrorTable> gTable{std::make_shared<const TErrorTable>()};
TSharedSnapshot<const std::vector<int32_t>> gInfoList{
    std::make_shared<const std::vector<int32_t>>()};
TSharedSnapshot<const std::vector<int32_t>> gNoErrFileList{
    std::make_shared<const std::vector<int32_t>>()};

// Whole text as a signed decimal integer.
std::optional<int64_t> ParseInt(std::string_view s) {
  if (s.empty()) return std::nullopt;
  size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
    // Stops at 2147483648, the magnitude of INT32_MIN, so the int64 never overflows and
    // "-2147483648" still parses.
    if (v > 0x7FFFFFFFLL + 1) return std::nullopt;
  }
  v = neg ? -v : v;
  if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
  return v;
}

int32_t MainForList(int32_t n) {
  // E-numbers are compared by main number: E123.45, stored as kErrE + 12345, gives 123.
  return n > kErrE ? (n - kErrE) / 100 : n;
}

bool InList(const TSharedSnapshot<const std::vector<int32_t>>& list, int32_t n) {
  TListPtr l = list.load();
  if (l->empty()) return false;
  return std::find(l->begin(), l->end(), MainForList(n)) != l->end();
}

bool IsOct(char c) {
  return c >= '0' && c <= '7';
}

// Case-insensitive search for "%s".
size_t FindPercentS(std::string_view s, size_t from) {
  for (size_t i = from; i + 1 < s.size(); ++i) {
    if (s[i] == '%' && (s[i + 1] == 's' || s[i + 1] == 'S')) return i;
  }
  return std::string_view::npos;
}

// Largest index, width or precision a format may give: table texts come from files beside
// the program, and a width of billions would ask for that much memory.
constexpr size_t kMaxFormatNumber = 9999;

// The decimal number at f[i] (i moves past it); nothing when it exceeds kMaxFormatNumber.
std::optional<size_t> ReadFormatNumber(std::string_view f, size_t& i) {
  size_t v = 0;
  bool over = false;
  for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) {
    // Digits are still consumed after the limit so that i ends past the whole number; no digits at
    // all give 0, which means no width.
    if (!over) v = v * 10 + static_cast<size_t>(f[i] - '0');
    over = over || v > kMaxFormatNumber;
  }
  if (over) return std::nullopt;
  return v;
}

// Text formatting with string arguments only, as the tables use it: "%s", "%%", and the
// index/width/precision forms ("%0:s", "%-10s", "%.5s"). Any other conversion, too few
// arguments, or a number beyond kMaxFormatNumber fails.
std::optional<std::string> FormatStrings(std::string_view f, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (++i >= f.size()) return std::nullopt;
    if (f[i] == '%') {
      out += '%';
      continue;
    }
    // Optional index "n:".
    size_t j = i;
    while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j;
    // An index needs at least one digit before ':'. It sets which argument the next %s takes, and
    // later ones go on from there: "%1:s %s" with a, b, c gives "b c".
    if (j < f.size() && f[j] == ':' && j > i) {
      auto index = ReadFormatNumber(f, i);
      if (!index) return std::nullopt;
      next = *index;
      i = j + 1;
    }
    bool left = false;
    if (i < f.size() && f[i] == '-') {
      left = true;
      ++i;
    }
    const auto width = ReadFormatNumber(f, i);
    if (!width) return std::nullopt;
    std::optional<size_t> prec;
    if (i < f.size() && f[i] == '.') {
      ++i;
      prec = ReadFormatNumber(f, i);
      if (!prec) return std::nullopt;
    }
    if (i >= f.size() || (f[i] != 's' && f[i] != 'S')) return std::nullopt;
    if (next >= args.size()) return std::nullopt;
    std::string a = args[next++];
    // Precision cuts and width pads with blanks: "%-5.2s" on "abcd" gives "ab   ".
    if (prec && a.size() > *prec) a.resize(*prec);
    if (a.size() < *width) {
      std::string pad(*width - a.size(), ' ');
      a = left ? a + pad : pad + a;
    }
    out += a;
  }
  return out;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      // CR, LF and CRLF each end one line. Empty lines are kept, and a final terminator adds no
      // empty line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string DecodeAnsi(std::string_view bytes) {
  // Bytes from the first NUL on are ignored before the cp1250 conversion.
  size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  return Cp1250ToUtf8(bytes);
}

// An unreadable or missing file is skipped; a source that fails half-way adds nothing.
void AddFile(const std::string& path, TErrorTable& table) {
  if (path.empty()) return;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Unlike resources, file bytes are converted without a cut at NUL.
    if (in.bad()) return;
    TErrorTable part = table;
    ParseErrorTableText(Cp1250ToUtf8(bytes), part);
    table.swap(part);
  } catch (const std::exception&) {
    // An unreadable override file only loses its own entries.
  }
}

void AddResource(std::string_view bytes, TErrorTable& table) {
  try {
    TErrorTable part = table;
    ParseErrorTableText(DecodeAnsi(bytes), part);
    table.swap(part);
  } catch (const std::exception&) {
    // A broken resource only loses its own entries.
  }
}

}  // namespace

int32_t ParseErrorNumber(std::string_view key, int32_t defaultNr) {
  // Keys are trimmed and uppercased, so " e12.3" and "E12.3" read alike.
  std::string k = AsciiUpper(TrimControl(key));
  std::string_view s = k;
  if (!s.empty() && s[0] == 'E') {
    s.remove_prefix(1);
    size_t dot = s.find('.');
    auto main = ParseInt(s.substr(0, dot));
    if (!main) return defaultNr;
    int64_t sub = 0;
    if (dot != std::string_view::npos) {
      auto parsed = ParseInt(s.substr(dot + 1));
      // A sub-number that is missing, not a number or outside 0..99 counts as 0: "E12.3" gives
      // kErrE + 1203 and "E12.x" gives kErrE + 1200.
      if (parsed && *parsed >= 0 && *parsed <= 99) sub = *parsed;
    }
    int64_t v = kErrE + *main * 100 + sub;
    if (v > INT32_MAX || v < INT32_MIN) return defaultNr;
    return static_cast<int32_t>(v);
  }
  // A plain key keeps only the part before a dot, so "105.2" gives 105; a key that does not parse
  // gives defaultNr.
  auto n = ParseInt(s.substr(0, s.find('.')));
  return n ? static_cast<int32_t>(*n) : defaultNr;
}

std::string FormatErrorNumber(int32_t n, bool bracket, bool infoEmpty) {
  // With infoEmpty, 0, 1 and negative numbers give an empty text.
  if (infoEmpty && n <= 1) return std::string();
  char buf[48];
  if (n > kErrE) {
    int32_t v = n - kErrE;
    // The inverse of ParseErrorNumber: kErrE + 1203 prints as "E012.03", or "[E012.03]:" with
    // bracket.
    std::snprintf(buf, sizeof buf, "E%03d.%02d", v / 100, v % 100);
  } else {
    std::snprintf(buf, sizeof buf, "%d", n);
  }
  return bracket ? "[" + std::string(buf) + "]:" : std::string(buf);
}

bool IsInfoNumber(int32_t n, bool include900Range) {
  if (n == 0) return false;
  // Negative numbers and 1 count as info; 0 is neither info nor error.
  if (n <= 1) return true;
  if (n >= 800 && n <= 899) return true;
  if (n >= 50000 && n <= 59999) return true;
  if (include900Range && n >= 900 && n <= 999) return true;
  // The runtime list from SetRuntimeInfoNumbers is matched by main number, as MainForList computes
  // it.
  return InList(gInfoList, n);
}

bool IsErrorNumber(int32_t n) {
  return n >= 2 && !IsInfoNumber(n);
}

bool IsErrorFileNumber(int32_t n) {
  // Error numbers from 40000 to 49999 are never error-file numbers.
  return IsErrorNumber(n) && !(n >= 40000 && n <= 49999) && !InList(gNoErrFileList, n);
}

void SetRuntimeInfoNumbers(std::vector<int32_t> numbers) {
  gInfoList.store(std::make_shared<const std::vector<int32_t>>(std::move(numbers)));
}

void ParseErrorTableText(std::string_view text, TErrorTable& table) {
  for (std::string_view line : SplitLines(text)) {
    std::string_view t = TrimControl(line);
    // Comment markers are checked on the trimmed line, but key and value are cut from the line as
    // written, so blanks after '=' stay in the text.
    if (t.empty() || t.starts_with("//") || t.starts_with(";")) continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // A key that does not parse files its text under kErrKeyNotParsed.
    int32_t n = ParseErrorNumber(line.substr(0, eq), kErrKeyNotParsed);
    std::string_view value = line.substr(eq + 1);
    // An empty value removes the number, so a later source can delete an entry that an earlier one
    // set.
    if (value.empty()) {
      table.erase(n);
    } else {
      table[n] = std::string(value);
    }
  }
}

void LoadErrorTablesFrom(const std::string& generalOverrideFile,
                         const std::string& appOverrideFile) {
  TErrorTable table;
  // The order sets precedence: general resource, general override file, application resource, then
  // application override file. Each later source overrides or erases earlier entries.
  AddResource(kRqErrorsResource, table);
  AddFile(generalOverrideFile, table);
  AddResource(kRqAppErrorsResource, table);
  AddFile(appOverrideFile, table);
  SetErrorTable(std::move(table));
}

void SetErrorTable(TErrorTable table) {
  gTable.store(std::make_shared<const TErrorTable>(std::move(table)));
}

std::string ErrorTableText(int32_t n, std::string_view callerText) {
  TTablePtr table = gTable.load();
  auto it = table->find(n);
  // For n of at least kErrE, a missing entry is tried again with the last two decimal digits of n
  // set to zero.
  if (it == table->end() && n > kErrE - 1) it = table->find(n / 100 * 100);
  // Without an entry, a bare "%s" passes the caller's text through; when the caller gave none, a
  // generic unknown-error text is used.
  if (it == table->end()) return callerText.empty() ? "Neznámá chyba %s" : "%s";
  return DecodeTextEscapes(it->second);
}

std::string DecodeTextEscapes(std::string_view text) {
  // Text without a backslash is returned unchanged, with no copy loop.
  if (text.find('\\') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    char c = text[i++];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i >= n) break;  // a trailing backslash is dropped
    char e = text[i++];
    switch (e) {
      case 'r':
      case 'R':
        out += '\r';
        break;
      case 'n':
      case 'N':
        out += '\n';
        break;
      case 't':
      case 'T':
        out += '\t';
        break;
      case 'a':
      case 'A':
        out += '\a';
        break;
      case 'b':
      case 'B':
        out += '\b';
        break;
      case 'f':
      case 'F':
        out += '\f';
        break;
      case 'v':
      case 'V':
        out += '\v';
        break;
      case 'e':
      case 'E':
        out += '\x1B';
        break;
      case 'o':
      case 'O':
        out += '{';
        break;
      case 'c':
      case 'C':
        out += '}';
        break;
      case 'p':
      case 'P':
        out += '|';
        break;
      case 'l':
      case 'L':
        out += '<';
        break;
      case 'g':
      case 'G':
        out += '>';
        break;
      case '#': {
        // \# takes exactly three decimal digits as a code point; fewer digits or bad ones give a
        // blank.
        std::string_view digits = text.substr(i, 3);
        i += digits.size();
        auto v = digits.size() == 3 ? ParseInt(digits) : std::nullopt;
        AppendUtf8(out, v && *v >= 0 ? static_cast<uint32_t>(*v) : 32u);
        break;
      }
      case 'x':
      case 'X':
      case 'u':
      case 'U': {
        size_t len = (e == 'x' || e == 'X') ? 2 : 4;
        std::string_view digits = text.substr(i, len);
        i += digits.size();
        uint32_t v = 0;
        bool ok = digits.size() == len;
        for (char d : digits) {
          int h = HexDigitValue(d);
          if (h < 0) ok = false;
          v = v * 16 + static_cast<uint32_t>(std::max(h, 0));
        }
        if (ok) {
          AppendUtf8(out, v);
        } else {
          out += '?';
        }
        break;
      }
      case '0':
        // "\012" gives code 10, a line feed.
        if (i + 1 < n && IsOct(text[i]) && IsOct(text[i + 1])) {
          AppendUtf8(out, static_cast<uint32_t>((text[i] - '0') * 8 + (text[i + 1] - '0')));
          i += 2;
        }
        break;  // "\0" without two octal digits gives nothing
      default:
        // Three octal digits led by 1..7 give one code point: "\101" gives 65, "A".
        if (e >= '1' && e <= '7' && i + 1 < n && IsOct(text[i]) && IsOct(text[i + 1])) {
          AppendUtf8(out, static_cast<uint32_t>((e - '0') * 64 + (text[i] - '0') * 8 +
                                                (text[i + 1] - '0')));
          i += 2;
        } else {
          out += e;  // any other escaped character stands for itself
        }
        break;
    }
  }
  return out;
}

std::string CombineErrorText(int32_t n, std::string_view tableText, std::string_view callerText) {
  // For numbers of 1 and below the caller's text comes back alone.
  if (n <= 1) return std::string(callerText);
  if (callerText.empty()) {
    std::string out;
    size_t pos = 0;
    // Without a caller's text, every %s is removed: "File %s missing" becomes "File  missing".
    for (size_t p; (p = FindPercentS(tableText, pos)) != std::string_view::npos; pos = p + 2)
      out.append(tableText.substr(pos, p - pos));
    out.append(tableText.substr(pos));
    return out;
  }
  // A caller's text that already carries the table's wording is not wrapped twice.
  std::string lowerTable = TextLower(tableText);
  std::string lowerCaller = TextLower(callerText);
  size_t first = FindPercentS(lowerTable, 0);
  std::string_view lt = lowerTable;
  std::string_view before = lt.substr(0, first);
  std::string_view after;
  if (first != std::string_view::npos) {
    size_t second = FindPercentS(lt, first + 2);
    after = second == std::string_view::npos ? lt.substr(first + 2)
                                             : lt.substr(first + 2, second - first - 2);
  }
  // The table text before the first %s and between the first and second, lowercased and trimmed,
  // is searched for in the caller's text. Finding either one returns the caller's text unchanged.
  for (std::string_view part : {TrimControl(before), TrimControl(after)}) {
    if (!part.empty() && lowerCaller.find(part) != std::string::npos)
      return std::string(callerText);
  }
  if (tableText == callerText) return std::string(callerText);
  // Two more %s follow the table text so the caller's text still appears when the table text holds
  // none: "Disk full" with the caller's "C:" gives "Disk full C: ".
  std::string f = std::string(tableText.empty() ? std::string_view("%s") : tableText) + " %s %s";
  // A \x1E in the caller's text splits it into the first and second argument; the remaining %s get
  // empty strings.
  size_t rs = callerText.find('\x1E');
  std::vector<std::string> args{
      std::string(callerText.substr(0, rs)),
      rs == std::string_view::npos ? std::string() : std::string(callerText.substr(rs + 1)),
      std::string(), std::string()};
  auto formatted = FormatStrings(f, args);
  // If formatting fails, the pattern itself is returned with its placeholders.
  return formatted ? *formatted : f;
}

std::string ErrorTextFor(int32_t n, std::string_view callerText) {
  // The lookup gets the caller's text so that a missing entry falls back to a bare %s that passes
  // the caller's text through.
  return CombineErrorText(n, ErrorTableText(n, callerText), callerText);
}
