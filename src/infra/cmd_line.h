#pragma once
// The program's command line: part 0 is the program path, options follow. An option is a
// part starting with "-" or "/": a switch ("-name") or a value ("-name=value" or
// "-name:value"). Names are compared without regard to case; the first matching part wins.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One option as parsed from a part.
struct TCmdPar {
  std::string OriginalValue;  // the part as written
  std::string CmdName;
  std::string CmdValue;
  bool IsValue = false;  // "=" or ":" present
};

class TCmdLineRQ {
 public:
  TCmdLineRQ() = default;
  // parts[0] is the program path.
  explicit TCmdLineRQ(std::vector<std::string> parts);
  // Splits a whole command line (blank-separated; a part enclosed in double quotes may hold
  // blanks and loses its quotes; empty parts skipped); the first part is the program path.
  static TCmdLineRQ FromString(std::string_view commandLine);
  // The splitting rule alone. `quoted` (optional) tells for each part whether it was
  // enclosed in double quotes.
  static std::vector<std::string> SplitCommandLine(std::string_view commandLine,
                                                   std::vector<bool>* quoted = nullptr);
  // Parses one part; false when it is no option (does not start with "-" or "/").
  static bool ParsePart(std::string_view part, TCmdPar& par, bool partWasQuoted = false);

  const std::vector<std::string>& Parts() const { return fParts; }
  int Count() const { return static_cast<int>(fParts.size()); }
  std::string ProgramPath() const { return fParts.empty() ? std::string() : fParts[0]; }

  // A part "-name" or "/name" exists.
  bool IsThereSwitch(std::string_view name) const;
  // A part "-name=value", "-name:value" (or with "/") exists; the value may be empty.
  bool IsThereValue(std::string_view name) const;
  bool GetCmdValueEx(std::string_view name, std::string& value) const;
  std::string GetCmdValue(std::string_view name, std::string_view def) const;
  // The value as a decimal integer; def when missing or not a number.
  int32_t GetCmdValueI(std::string_view name, int32_t def) const;
  // The options without the program path, joined by blanks (parts with blanks quoted).
  std::string GetCommandLineParamsOnly() const;
  // All options parsed, in order (parts that are no option are left out).
  std::vector<TCmdPar> Options() const;

 private:
  std::vector<std::string> fParts;
  std::vector<bool> fQuoted;
};

// The process-wide command line: empty until CmdLineInit (on Linux read from
// /proc/self/cmdline on first use when CmdLineInit was not called).
TCmdLineRQ& CmdLine();
void CmdLineInit(int argc, const char* const* argv);
// Replaces the process-wide command line (tests); parts[0] is the program path.
void CmdLineSetForTests(std::vector<std::string> parts);

// Shortcuts on CmdLine().
bool IsThereSwitch(std::string_view name);
bool IsThereValue(std::string_view name);
bool GetCmdValueEx(std::string_view name, std::string& value);
std::string GetCmdValue(std::string_view name, std::string_view def);
int32_t GetCmdValueI(std::string_view name, int32_t def);
std::string GetCommandLineParamsOnly();
