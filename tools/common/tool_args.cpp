#include "tool_args.h"

#include <CLI/CLI.hpp>
#include <set>
#include <string_view>

namespace {

// CLI11 reads "--name=" as "--name" followed by a separate value, and "--flag=true" as the
// bare flag. Marking every inline value keeps what the user wrote: "\x01\x03" goes after
// the first "=" of an option, and a "\x01" of the user's own becomes "\x01\x02".
constexpr std::string_view kInlineMark = "\x01\x03";

std::string Encode(const std::string& arg) {
  std::string out;
  for (char c : arg) {
    out += c;
    if (c == '\x01') out += '\x02';
  }
  if (size_t eq = out.find('='); out.starts_with("--") && eq != std::string::npos)
    out.insert(eq + 1, kInlineMark);
  return out;
}

std::string Decode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x01') {
      out += text[i];
    } else if (++i < text.size() && text[i] == '\x02') {
      out += '\x01';
    }
  }
  return out;
}

// One option as CLI11 met it: how many loose arguments came before it, and its value.
struct TEvent {
  size_t looseBefore;
  const TToolOption* option;
  std::string value;  // as CLI11 passed it (encoded)
};

class TWalk {
 public:
  explicit TWalk(const TToolArgsRules& rules) : fRules(rules) {}

  // Options and loose arguments (positionals, unknown options, "--") back in their order.
  TToolArgs Run(const std::vector<TEvent>& events, const std::vector<std::string>& loose) {
    for (const TEvent& e : events) {
      TakeLoose(loose, e.looseBefore);
      TakeOption(e);
    }
    TakeLoose(loose, loose.size());
    return std::move(fOut);
  }

 private:
  void TakeLoose(const std::vector<std::string>& loose, size_t upTo) {
    for (; fLoose < upTo; ++fLoose) {
      std::string a = Decode(loose[fLoose]);
      if (fOnlyArguments) {
        fOut.positional.push_back(std::move(a));
      } else if (a == "--" && fRules.endOfOptions) {
        fOnlyArguments = true;
      } else if (fRules.helpOption && (a == "-h" || a == "--help")) {
        fOut.help = true;
      } else if (a.starts_with("--") || (!fRules.dashIsArgument && a.size() > 1 && a[0] == '-')) {
        size_t eq = fRules.inlineValues && a.starts_with("--") ? a.find('=') : std::string::npos;
        throw EToolArgs(EToolArgs::TKind::tkUnknown, a.substr(0, eq));
      } else {
        fOut.positional.push_back(std::move(a));
      }
    }
  }

  void TakeOption(const TEvent& e) {
    const std::string& name = e.option->name;
    std::string value = Decode(e.value);
    if (!fRules.inlineValues && e.value.starts_with(kInlineMark))
      throw EToolArgs(EToolArgs::TKind::tkUnknown, name + "=" + value);
    if (fRules.valueOnce && e.option->takesValue && !fValueGiven.insert(name).second)
      throw EToolArgs(EToolArgs::TKind::tkTwice, name);
    fOut.options.emplace_back(name, e.option->takesValue ? std::move(value) : std::string());
  }

  const TToolArgsRules& fRules;
  TToolArgs fOut;
  size_t fLoose = 0;
  bool fOnlyArguments = false;
  std::set<std::string> fValueGiven;
};

const char* KindText(EToolArgs::TKind kind) {
  switch (kind) {
    case EToolArgs::TKind::tkUnknown:
      return "unknown option ";
    case EToolArgs::TKind::tkNoValue:
      return "no value allowed for option ";
    case EToolArgs::TKind::tkNeedsValue:
      return "missing value for option ";
    default:
      return "option given twice: ";
  }
}

}  // namespace

EToolArgs::EToolArgs(TKind kind, const std::string& option)
    : ERQBase(KindText(kind) + option), kind(kind), option(option) {}

TToolArgs ScanToolArgs(const std::vector<std::string>& args, const std::vector<TToolOption>& known,
                       const TToolArgsRules& rules) {
  CLI::App app;
  app.set_help_flag();  // the tools print their own help texts
  app.allow_extras();   // positionals and unknown options come back in order
  std::vector<TEvent> events;
  for (const TToolOption& k : known) {
    CLI::callback_t record = [&app, &events, option = &k](const CLI::results_t& r) {
      events.push_back({app.remaining().size(), option, r.empty() ? std::string() : r.back()});
      return true;
    };
    CLI::Option* o = app.add_option(k.name, record)->trigger_on_parse();
    if (!k.takesValue) o->expected(0)->disable_flag_override();
  }
  std::vector<std::string> pending;  // CLI11 takes the arguments from the back
  for (auto it = args.rbegin(); it != args.rend(); ++it) pending.push_back(Encode(*it));
  TWalk walk(rules);
  try {
    app.parse(pending);
  } catch (const CLI::ArgumentMismatch&) {
    // CLI11 stopped at a flag with a value or at an option missing its value: a mistake
    // before it comes first.
    walk.Run(events, app.remaining());
    const std::string& failed = args[args.size() - pending.size() - 1];
    size_t eq = failed.find('=');
    if (eq == std::string::npos) throw EToolArgs(EToolArgs::TKind::tkNeedsValue, failed);
    if (!rules.inlineValues) throw EToolArgs(EToolArgs::TKind::tkUnknown, failed);
    throw EToolArgs(EToolArgs::TKind::tkNoValue, failed.substr(0, eq));
  } catch (const CLI::Error& e) {
    throw EToolArgs(EToolArgs::TKind::tkUnknown, e.what());
  }
  return walk.Run(events, app.remaining());
}
