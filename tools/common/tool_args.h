#pragma once
// The tools' command lines, split by CLI11 into options and arguments in the order given.
// CLI11 finds the options and their values ("--name value", "--name=value") and the end of
// the options ("--"); what a value means and the texts the user sees stay with each tool.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "infra/errors/exception_base.h"

// The first mistake on a command line, in the order of the arguments.
class EToolArgs : public ERQBase {
 public:
  enum class TKind : uint8_t {
    tkUnknown,     // not an option of this command
    tkNoValue,     // a flag given a value ("--json=yes")
    tkNeedsValue,  // an option without its value at the end of the line
    tkTwice,       // a value option given again (only with TToolArgsRules::valueOnce)
  };
  EToolArgs(TKind kind, const std::string& option);
  const char* ClassName() const noexcept override { return "EToolArgs"; }
  TKind kind;
  std::string option;  // as the user wrote it, without an inline value
};

struct TToolOption {
  std::string name;  // "--line"
  bool takesValue;
};

// What differs between the tools' command lines.
struct TToolArgsRules {
  bool inlineValues = true;     // "--name=value"; otherwise the whole argument is unknown
  bool endOfOptions = true;     // "--" ends the options; otherwise it is an unknown option
  bool dashIsArgument = false;  // "-x" is an argument (a file name); otherwise unknown
  bool valueOnce = false;       // a value option may be given only once
  bool helpOption = false;      // "-h" and "--help" where an option may stand ask for help
};

struct TToolArgs {
  std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for a flag)
  std::vector<std::string> positional;
  bool help = false;
};

// Raises EToolArgs for the first mistake.
TToolArgs ScanToolArgs(const std::vector<std::string>& args, const std::vector<TToolOption>& known,
                       const TToolArgsRules& rules = {});
