/*
 * Parses the program's arguments into options. The parts come from SplitCommandLine, argv or
 * /proc/self/cmdline and go into fParts, with fQuoted marking those enclosed in double quotes.
 * Each query parses the parts again through Options and ParsePart, skipping part 0. The
 * process-wide copy sits behind a mutex: CmdLineInit or CmdLineSetForTests replace it, and CmdLine
 * reads /proc/self/cmdline on first use if neither has run. The free functions all query that
 * copy.
 */
#include "infra/cmd_line.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace {

std::string StripSurroundingQuotes(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return std::string(text.substr(1, text.size() - 2));
  return std::string(text);
}

}  // namespace

// Parts given as a list count as unquoted, so ParsePart strips the quotes around their values.
TCmdLineRQ::TCmdLineRQ(std::vector<std::string> parts)
    : fParts(std::move(parts)), fQuoted(fParts.size(), false) {}

TCmdLineRQ TCmdLineRQ::FromString(std::string_view commandLine) {
  TCmdLineRQ result;
  result.fParts = SplitCommandLine(commandLine, &result.fQuoted);
  return result;
}

std::vector<std::string> TCmdLineRQ::SplitCommandLine(std::string_view commandLine,
                                                      std::vector<bool>* quoted) {
  std::vector<std::string> parts;
  if (quoted) quoted->clear();
  size_t pos = 0;
  const size_t n = commandLine.size();
  while (pos < n) {
    while (pos < n && IsAsciiBlank(commandLine[pos])) ++pos;
    if (pos >= n) break;
    // A part runs to the next blank outside double quotes.
    const size_t start = pos;
    bool inQuotes = false;
    // A quote anywhere toggles the state and stays in the part: -a="x y" is one part that keeps
    // its quotes, and ParsePart strips them from the value later.
    while (pos < n && (inQuotes || !IsAsciiBlank(commandLine[pos]))) {
      if (commandLine[pos] == '"') inQuotes = !inQuotes;
      ++pos;
    }
    std::string_view raw = commandLine.substr(start, pos - start);
    // Only a part that begins and ends with a quote loses them: "-a=x y" becomes -a=x y with its
    // quoted flag set.
    const bool enclosed = raw.size() >= 2 && raw.front() == '"' && raw.back() == '"';
    std::string part = enclosed ? std::string(raw.substr(1, raw.size() - 2)) : std::string(raw);
    if (part.empty()) continue;  // "" is an empty part
    parts.push_back(std::move(part));
    if (quoted) quoted->push_back(enclosed);
  }
  return parts;
}

bool TCmdLineRQ::ParsePart(std::string_view part, TCmdPar& par, bool partWasQuoted) {
  par = TCmdPar{};
  par.OriginalValue = std::string(part);
  if (part.empty() || (part[0] != '-' && part[0] != '/')) return false;
  std::string_view rest = part.substr(1);
  // '=' is looked for first, so "-p:c=d" gives the name "p:c" and the value "d".
  size_t sep = rest.find('=');
  if (sep == std::string_view::npos) sep = rest.find(':');
  if (sep == std::string_view::npos) {
    par.CmdName = std::string(rest);
    return true;
  }
  par.IsValue = true;
  par.CmdName = std::string(rest.substr(0, sep));
  std::string_view value = rest.substr(sep + 1);
  // A part that was quoted as a whole keeps any inner quotes in its value; otherwise -a="x y"
  // gives x y.
  par.CmdValue = partWasQuoted ? std::string(value) : StripSurroundingQuotes(value);
  return true;
}

std::vector<TCmdPar> TCmdLineRQ::Options() const {
  std::vector<TCmdPar> result;
  // Starts at 1 because part 0 is the program path and never counts as an option.
  for (size_t i = 1; i < fParts.size(); ++i) {
    TCmdPar par;
    if (ParsePart(fParts[i], par, i < fQuoted.size() && fQuoted[i])) result.push_back(par);
  }
  return result;
}

bool TCmdLineRQ::IsThereSwitch(std::string_view name) const {
  // The whole rest of the part is the switch name, so "-closewait=5" is no switch
  // "closewait".
  for (size_t i = 1; i < fParts.size(); ++i) {
    const std::string& part = fParts[i];
    if (!part.empty() && (part[0] == '-' || part[0] == '/') &&
        TextIEquals(std::string_view(part).substr(1), name))
      return true;
  }
  return false;
}

bool TCmdLineRQ::IsThereValue(std::string_view name) const {
  std::string ignored;
  return GetCmdValueEx(name, ignored);
}

bool TCmdLineRQ::GetCmdValueEx(std::string_view name, std::string& value) const {
  // Every call parses all parts again. The first value option with the name wins, and a switch of
  // that name without a value is passed over.
  for (const TCmdPar& par : Options()) {
    if (par.IsValue && TextIEquals(par.CmdName, name)) {
      value = par.CmdValue;
      return true;
    }
  }
  return false;
}

std::string TCmdLineRQ::GetCmdValue(std::string_view name, std::string_view def) const {
  std::string value;
  return GetCmdValueEx(name, value) ? value : std::string(def);
}

int32_t TCmdLineRQ::GetCmdValueI(std::string_view name, int32_t def) const {
  std::string value;
  if (!GetCmdValueEx(name, value)) return def;
  std::string_view digits = value;
  // from_chars takes a minus sign but no plus, so a leading plus is dropped here and "+-5" is
  // refused.
  if (!digits.empty() && digits[0] == '+') {
    digits.remove_prefix(1);
    if (!digits.empty() && digits[0] == '-') return def;
  }
  int32_t result = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
  // The whole text must be a number in int32 range: "12x", " 12" or "99999999999" all give def.
  if (ec != std::errc() || end != digits.data() + digits.size()) return def;
  return result;
}

std::string TCmdLineRQ::GetCommandLineParamsOnly() const {
  std::string result;
  for (size_t i = 1; i < fParts.size(); ++i) {
    if (!result.empty()) result += ' ';
    const std::string& part = fParts[i];
    // Only blanks and tabs trigger quoting; a part that holds a quote is written as it is.
    const bool needsQuotes = part.find_first_of(" \t") != std::string::npos;
    if (needsQuotes)
      result += '"' + part + '"';
    else
      result += part;
  }
  return result;
}

namespace {

std::mutex gCmdLineLock;
std::optional<TCmdLineRQ> gCmdLine;

TCmdLineRQ ReadOwnCommandLine() {
  // The arguments as the kernel keeps them: NUL-separated, already split.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> parts;
  size_t start = 0;
  // The kernel ends each argument with a NUL, so "prog\0-x\0" gives {"prog", "-x"} and no empty
  // last part; an unreadable file gives no parts.
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    parts.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return TCmdLineRQ(std::move(parts));
}

}  // namespace

TCmdLineRQ& CmdLine() {
  std::lock_guard<std::mutex> lock(gCmdLineLock);
  // Read once; later calls return the same object until CmdLineInit or CmdLineSetForTests replaces
  // it.
  if (!gCmdLine) gCmdLine = ReadOwnCommandLine();
  return *gCmdLine;
}

void CmdLineInit(int argc, const char* const* argv) {
  std::vector<std::string> parts;
  // A null argv entry becomes an empty part so that indexes still match argv.
  for (int i = 0; i < argc; ++i) parts.emplace_back(argv[i] ? argv[i] : "");
  std::lock_guard<std::mutex> lock(gCmdLineLock);
  gCmdLine = TCmdLineRQ(std::move(parts));
}

void CmdLineSetForTests(std::vector<std::string> parts) {
  std::lock_guard<std::mutex> lock(gCmdLineLock);
  gCmdLine = TCmdLineRQ(std::move(parts));
}

bool IsThereSwitch(std::string_view name) {
  return CmdLine().IsThereSwitch(name);
}
bool IsThereValue(std::string_view name) {
  return CmdLine().IsThereValue(name);
}
bool GetCmdValueEx(std::string_view name, std::string& value) {
  return CmdLine().GetCmdValueEx(name, value);
}
std::string GetCmdValue(std::string_view name, std::string_view def) {
  return CmdLine().GetCmdValue(name, def);
}
int32_t GetCmdValueI(std::string_view name, int32_t def) {
  return CmdLine().GetCmdValueI(name, def);
}
std::string GetCommandLineParamsOnly() {
  return CmdLine().GetCommandLineParamsOnly();
}
