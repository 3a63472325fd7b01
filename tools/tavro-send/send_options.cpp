#include "send_options.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "infra/code_page.h"
#include "infra/secured_text.h"
#include "infra/text_util.h"
#include "send_pole.h"

namespace {

const char* const kGlobalHelp =
    R"(tavro-send - talk to a TavroDisplay the way a cash register does

Usage:
  tavro-send discover [--to ADDR] [--port 37902] [--id tavrodisplay] [--timeout S] [--json]
  tavro-send text [--udp|--tcp] HOST[:PORT] TEXT...
  tavro-send doc HOST[:PORT] --code CODE [--udp|--tcp|--https] --line L1 --line L2 ...
  tavro-send encode doc --code CODE --line L1 ...
  tavro-send encode token CODE
  tavro-send encode code CODE
  tavro-send pole --serial DEV|--tcp HOST[:PORT] --emulation cd5220|epson LINE1 [LINE2]
  tavro-send --version

Commands:
  discover   ask displays for their host, mode and port (UDP 37902)
  text       send pole-display text (Windows-1250, as a pole display expects it)
  doc        send a secured display document over UDP, TCP or HTTPS
  encode     print a document, a bearer token or a secured access code instead of sending
  pole       send two lines as a register sends them to a pole display (CD5220 or Epson)

Run "tavro-send COMMAND --help" for the options of a command.

Access code: --code CODE is visible to every user of this computer in the process list.
On a shared computer use --code-file FILE (the code on the file's first line) or the
environment variable TAVRO_CODE instead; --code wins over --code-file, which wins over
TAVRO_CODE. "encode token" and "encode code" take them in place of their CODE argument.

Exit codes: 0 sent or answered, 1 no answer, refused, network or TLS failure,
            2 bad usage (unknown option, bad value, bad access code, port out of range).
"tavro-send --version" prints the version.
)";

const char* const kDiscoverHelp =
    R"(Usage: tavro-send discover [options]

Sends the discovery request {"net_disc":"<id>","mode":"req"} and prints every display
that answers, one per line:  host=POS2 mode=udp port=9110 address=192.168.1.20

Options:
  --to ADDR       where to send the request (default 255.255.255.255, the local network;
                  use 127.0.0.1 for a display on this computer)
  --port PORT     discovery port (default 37902)
  --id ID         discovery id (default tavrodisplay)
  --timeout S     seconds to wait for answers (default 2)
  --json          print the answers as one JSON array instead

Exit code 0 when at least one display answered, 1 when none did.
)";

const char* const kTextHelp =
    R"(Usage: tavro-send text [--udp|--tcp] HOST[:PORT] TEXT...

Sends pole-display text, converted to Windows-1250. Each TEXT argument is one display line:
the arguments are joined with CR LF, and a single one is sent with CR LF behind it, so the
display does not split it in half ("Celkem 125,50 Kč" stays on line 1).

Options:
  --udp           send one UDP datagram (default)
  --tcp           send over a TCP connection
  --https         post the text to a display in HTTP mode (needs --code)
  --code CODE     access code, only with --https (or --code-file FILE, or TAVRO_CODE)
  --raw           TEXT holds C-style escapes and the arguments are sent back to back,
                  exactly as given (no CR LF is added):
                  \e or \x1b (ESC), \r, \n, \t, \v, \0, \\, \xHH (one or two hex digits),
                  \a, \b, \f, \', \", \?  e.g. --raw '\x1b@HELLO\r\nWORLD'
  --timeout S     network time-out in seconds (default 5)
  --insecure, --cacert FILE, --server-name NAME, --key KEY: as for "doc"

PORT defaults to 9110; an IPv6 HOST with a PORT goes in brackets: [::1]:9110.
Put "--" before a TEXT that begins with "-".
)";

const char* const kDocHelp =
    R"(Usage: tavro-send doc HOST[:PORT] --code CODE [options]

Writes a secured display document and sends it (PORT defaults to 9110).

Options:
  --code CODE       access code configured on the display, e.g. 123-456 (required;
                    shown in the process list: on shared computers use --code-file)
  --code-file FILE  read the access code from the first line of FILE
                    (the environment variable TAVRO_CODE is taken when neither is given)
  --udp | --tcp | --https
                    transport (default --udp); --https posts to /tavrodisplay/v2/ with
                    a bearer token built from CODE and prints the status answer
  --line TEXT       a display line (repeat: the first two are shown)
  --len N           characters per display line the lines are formatted for
  --item TEXT       an item line (repeat); implies --mode multi when --mode is not given
  --item-len N      characters per item line
  --max-lines N     maximum item lines (a hint; -1 = not given)
  --mode M          default | multi | data | all
  --skip-display    tell the display to leave its display band as it is
  --skip-items      tell the display to leave its items panel as it is
  --timeout S       network time-out in seconds (default 5)
  --insecure        HTTPS: do not verify the display's certificate
  --cacert FILE     HTTPS: verify the certificate against this PEM file
                    (default: the system CA store)
  --server-name N   HTTPS: name expected in the certificate and sent as SNI (default HOST)
  --key KEY         secured-text key when the display overrides the built-in one:
                    the hexadecimal value of [Security] SecuredTextKey in its ini file
)";

const char* const kEncodeHelp =
    R"(Usage:
  tavro-send encode doc --code CODE [--line L ...] [doc options]
      prints the secured display document (with XML declaration) to standard output
  tavro-send encode token CODE
      prints a bearer token for a display in HTTP mode with access code CODE
  tavro-send encode code CODE
      prints the secured text of CODE, the value of SecuredHash in TavroDisplay.ini

CODE may be left out when --code-file FILE or the environment variable TAVRO_CODE gives it.
Options: --key KEY (secured-text key, see "doc --help"); "encode doc" takes the document
options of "doc" (--line, --len, --item, --item-len, --max-lines, --mode, --skip-display,
--skip-items).
)";

const char* const kPoleHelp =
    R"(Usage: tavro-send pole (--serial DEV | --tcp HOST[:PORT] | --udp HOST[:PORT])
                       --emulation cd5220|epson [options] LINE1 [LINE2]

Sends what a cash register sends a 2 x 20 pole display: initialise, clear, and the two
lines (cut to 20 characters) in the commands of the chosen set. For checking a display
that replaces a pole display, on its serial port or its TCP/UDP port (PORT defaults to 9110).

Options:
  --serial DEV         serial port, e.g. /dev/ttyUSB0 (8 data bits, no parity, 1 stop bit)
  --baud N             serial speed (default 9600)
  --tcp HOST[:PORT]    send over a TCP connection instead
  --udp HOST[:PORT]    send one UDP datagram instead
  --emulation SET      cd5220 (ESC Q A / ESC Q B) or epson (US $ x y)
  --code-page CP       windows-1250 (default), cp437 or cp852
  --timeout S          network time-out in seconds (default 5)
)";

// One option a command knows: a flag or an option with a value.
struct TOptSpec {
  bool takesValue;
};

using TOptTable = std::map<std::string, TOptSpec, std::less<>>;

const TOptTable& OptionsFor(TSendCommand cmd) {
  static const TOptTable discover{{"--to", {true}},
                                  {"--port", {true}},
                                  {"--id", {true}},
                                  {"--timeout", {true}},
                                  {"--json", {false}}};
  static const TOptTable text{
      {"--udp", {false}},        {"--tcp", {false}},      {"--https", {false}},
      {"--raw", {false}},        {"--code", {true}},      {"--timeout", {true}},
      {"--code-file", {true}},   {"--insecure", {false}}, {"--cacert", {true}},
      {"--server-name", {true}}, {"--key", {true}}};
  static const TOptTable encodeDoc{
      {"--code", {true}},        {"--code-file", {true}}, {"--line", {true}},
      {"--len", {true}},         {"--item", {true}},      {"--item-len", {true}},
      {"--max-lines", {true}},   {"--mode", {true}},      {"--skip-display", {false}},
      {"--skip-items", {false}}, {"--key", {true}}};
  static const TOptTable doc = [] {
    TOptTable t = encodeDoc;
    for (const char* flag : {"--udp", "--tcp", "--https", "--insecure"}) t[flag] = {false};
    for (const char* opt : {"--timeout", "--cacert", "--server-name"}) t[opt] = {true};
    return t;
  }();
  static const TOptTable encodeCode{{"--key", {true}}, {"--code-file", {true}}};
  static const TOptTable pole{{"--serial", {true}},    {"--tcp", {true}},  {"--udp", {true}},
                              {"--emulation", {true}}, {"--baud", {true}}, {"--code-page", {true}},
                              {"--timeout", {true}}};
  switch (cmd) {
    case TSendCommand::scDiscover:
      return discover;
    case TSendCommand::scText:
      return text;
    case TSendCommand::scDoc:
      return doc;
    case TSendCommand::scEncodeDoc:
      return encodeDoc;
    case TSendCommand::scPole:
      return pole;
    default:
      return encodeCode;
  }
}

// The options given, in order, and the positional arguments.
struct TScanned {
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> positional;
};

TScanned Scan(const std::vector<std::string>& args, size_t first, TSendCommand cmd,
              std::string_view cmdName) {
  const TOptTable& table = OptionsFor(cmd);
  TScanned out;
  bool onlyPositional = false;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyPositional || a.size() < 2 || a[0] != '-') {
      out.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyPositional = true;
      continue;
    }
    std::string name = a;
    std::optional<std::string> inlineValue;
    if (size_t eq = a.find('='); a.starts_with("--") && eq != std::string::npos) {
      name = a.substr(0, eq);
      inlineValue = a.substr(eq + 1);
    }
    auto it = table.find(name);
    if (it == table.end())
      throw ESendUsage("unknown option " + name + " for \"" + std::string(cmdName) + "\"");
    if (!it->second.takesValue) {
      if (inlineValue) throw ESendUsage("option " + name + " takes no value");
      out.options.emplace_back(name, "");
      continue;
    }
    if (inlineValue) {
      out.options.emplace_back(name, *inlineValue);
    } else if (i + 1 < args.size()) {
      out.options.emplace_back(name, args[++i]);
    } else {
      throw ESendUsage("option " + name + " needs a value");
    }
  }
  return out;
}

int64_t ParseInt(std::string_view text, std::string_view what, int64_t lo, int64_t hi) {
  int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec == std::errc::invalid_argument || p != end)
    throw ESendUsage(std::string(what) + ": not a whole number: \"" + std::string(text) + "\"");
  if (ec == std::errc::result_out_of_range || v < lo || v > hi)
    throw ESendUsage(std::string(what) + ": " + std::string(text) + " is out of range (" +
                     std::to_string(lo) + ".." + std::to_string(hi) + ")");
  return v;
}

double ParseSeconds(std::string_view text) {
  double v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || p != end || !std::isfinite(v) || v <= 0 || v > 3600)
    throw ESendUsage("--timeout: expected seconds in (0, 3600], got \"" + std::string(text) + "\"");
  return v;
}

// Hexadecimal as in the display's ini file ([Security] SecuredTextKey): up to 8 digits,
// optionally after "0x", "$" or "x".
uint32_t ParseKey(std::string_view text) {
  uint32_t v = 0;
  if (!ParseSecuredTextKey(text, v))
    throw ESendUsage("--key: expected up to 8 hexadecimal digits as in SecuredTextKey, got \"" +
                     std::string(text) + "\"");
  return v;
}

std::string CheckedCode(std::string_view code) {
  if (!IsValidAccessCode(code))
    throw ESendUsage("access code \"" + std::string(code) +
                     "\" is not of the form 123-456 (a digit 1-9, two digits, \"-\", a digit "
                     "1-9, two digits)");
  return std::string(code);
}

TSendDocMode ParseMode(std::string_view text) {
  static const std::pair<const char*, TSendDocMode> kModes[] = {
      {"default", TSendDocMode::sdmDefault},
      {"multi", TSendDocMode::sdmMulti},
      {"data", TSendDocMode::sdmData},
      {"all", TSendDocMode::sdmAll}};
  for (const auto& [name, mode] : kModes)
    if (AsciiIEquals(text, name)) return mode;
  throw ESendUsage("--mode: expected default, multi, data or all, got \"" + std::string(text) +
                   "\"");
}

// The access code from --code, else --code-file, else the environment's TAVRO_CODE; empty
// when none gives one. --code shows in the process list, the other two do not.
std::string ResolveCode(const TScanned& s, std::optional<std::string> given = std::nullopt) {
  std::optional<std::string> file;
  for (const auto& [name, value] : s.options) {
    if (name == "--code") given = value;
    if (name == "--code-file") file = value;
  }
  if (given) return CheckedCode(*given);
  if (file) {
    std::ifstream in(*file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line))
      throw ESendUsage("--code-file: cannot read \"" + *file +
                       "\": " + (in ? std::string("the file is empty") : std::strerror(errno)));
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32) line.pop_back();
    size_t start = 0;
    while (start < line.size() && static_cast<unsigned char>(line[start]) <= 32) ++start;
    return CheckedCode(std::string_view(line).substr(start));
  }
  if (const char* env = std::getenv("TAVRO_CODE"); env && *env) return CheckedCode(env);
  return {};
}

// Applies the document options shared by "doc" and "encode doc".
void ApplyDocOptions(const TScanned& s, TSendOptions& o) {
  bool modeGiven = false;
  o.doc.code = ResolveCode(s);
  const bool codeGiven = !o.doc.code.empty();
  for (const auto& [name, value] : s.options) {
    if (name == "--line") {
      o.doc.lines.push_back(value);
    } else if (name == "--len") {
      o.doc.lineLen = static_cast<int32_t>(ParseInt(value, "--len", 0, 100000));
    } else if (name == "--item") {
      o.doc.items.push_back(value);
    } else if (name == "--item-len") {
      o.doc.itemLen = static_cast<int32_t>(ParseInt(value, "--item-len", 0, 100000));
    } else if (name == "--max-lines") {
      o.doc.maxLines = static_cast<int32_t>(ParseInt(value, "--max-lines", -1, 100000));
    } else if (name == "--mode") {
      o.doc.mode = ParseMode(value);
      modeGiven = true;
    } else if (name == "--skip-display") {
      o.doc.skipDisplay = true;
    } else if (name == "--skip-items") {
      o.doc.skipItems = true;
    }
  }
  if (!codeGiven)
    throw ESendUsage(
        "--code CODE (or --code-file FILE, or TAVRO_CODE) is required (the display's access "
        "code)");
  if (!o.doc.items.empty()) {
    if (!modeGiven) {
      o.doc.mode = TSendDocMode::sdmMulti;
    } else if (o.doc.mode != TSendDocMode::sdmMulti && o.doc.mode != TSendDocMode::sdmAll) {
      throw ESendUsage("--item is carried only with --mode multi or --mode all");
    }
  }
}

// Transport and HTTPS options shared by "text" and "doc".
void ApplyNetOptions(const TScanned& s, TSendOptions& o) {
  int transports = 0;
  for (const auto& [name, value] : s.options) {
    if (name == "--udp" || name == "--tcp" || name == "--https") {
      ++transports;
      o.transport = name == "--udp"   ? TSendTransport::stUdp
                    : name == "--tcp" ? TSendTransport::stTcp
                                      : TSendTransport::stHttps;
    } else if (name == "--timeout") {
      o.timeoutSeconds = ParseSeconds(value);
    } else if (name == "--insecure") {
      o.insecure = true;
    } else if (name == "--cacert") {
      if (value.empty()) throw ESendUsage("--cacert needs a file name");
      o.caCertFile = value;
    } else if (name == "--server-name") {
      o.serverName = value;
    }
  }
  if (transports > 1) throw ESendUsage("give only one of --udp, --tcp, --https");
  bool https = o.transport == TSendTransport::stHttps;
  if (o.insecure && !o.caCertFile.empty())
    throw ESendUsage("--insecure and --cacert exclude each other");
  if (!https && (o.insecure || !o.caCertFile.empty() || !o.serverName.empty()))
    throw ESendUsage("--insecure, --cacert and --server-name apply only with --https");
}

void ApplyKey(const TScanned& s, TSendOptions& o) {
  for (const auto& [name, value] : s.options)
    if (name == "--key") o.securedKey = ParseKey(value);
}

bool WantsHelp(const std::vector<std::string>& args, size_t first) {
  for (size_t i = first; i < args.size(); ++i) {
    if (args[i] == "--") return false;
    if (args[i] == "--help" || args[i] == "-h") return true;
  }
  return false;
}

TSendOptions Help(TSendCommand forCmd) {
  TSendOptions o;
  o.command = TSendCommand::scHelp;
  o.helpFor = forCmd;
  return o;
}

// Levenshtein distance, for suggesting a command after a typo.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      size_t same = AsciiIEquals(a.substr(i - 1, 1), b.substr(j - 1, 1)) ? 0 : 1;
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + same});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// " (did you mean \"text\"?)" for the nearest known name, or nothing when none is close.
std::string Suggestion(std::string_view name, std::initializer_list<std::string_view> known) {
  std::string_view best;
  size_t bestDistance = 3;  // more than two edits away is no typo
  for (std::string_view k : known) {
    size_t d = EditDistance(name, k);
    if (d < bestDistance && d < std::max(k.size(), name.size())) {
      best = k;
      bestDistance = d;
    }
  }
  return best.empty() ? std::string() : " (did you mean \"" + std::string(best) + "\"?)";
}

TSendCommand CommandByName(std::string_view name) {
  if (name == "discover") return TSendCommand::scDiscover;
  if (name == "text") return TSendCommand::scText;
  if (name == "doc") return TSendCommand::scDoc;
  if (name == "pole") return TSendCommand::scPole;
  throw ESendUsage("unknown command \"" + std::string(name) + "\"" +
                   Suggestion(name, {"discover", "text", "doc", "pole", "encode", "help"}) +
                   "; expected discover, text, doc, pole or encode");
}

// An IPv6 address as text, optionally with a zone ("fe80::1%eth0").
bool IsIpv6Address(std::string_view text) {
  std::string address(text.substr(0, text.find('%')));
  in6_addr parsed{};
  return inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
}

}  // namespace

bool IsValidAccessCode(std::string_view code) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto lead = [](char c) { return c >= '1' && c <= '9'; };
  return code.size() == 7 && lead(code[0]) && digit(code[1]) && digit(code[2]) && code[3] == '-' &&
         lead(code[4]) && digit(code[5]) && digit(code[6]);
}

uint16_t ParsePort(std::string_view text, std::string_view what) {
  return static_cast<uint16_t>(ParseInt(text, what, 1, 65535));
}

THostPort ParseHostPort(std::string_view text, uint16_t defaultPort) {
  THostPort hp;
  hp.port = defaultPort;
  const THostPortSplit split = SplitHostPort(text);
  using TError = THostPortSplit::TError;
  if (split.Error == TError::hpsNoClosingBracket)
    throw ESendUsage("missing \"]\" in \"" + std::string(text) + "\"");
  if (split.Error == TError::hpsTextAfterBracket)
    throw ESendUsage("unexpected text after \"]\" in \"" + std::string(text) + "\"");
  // "::1": without brackets there is no port
  if (split.IsBareColons && !IsIpv6Address(text))
    throw ESendUsage("\"" + std::string(text) +
                     "\" is no IPv6 address; an IPv6 address with a port needs brackets: "
                     "[ADDRESS]:PORT");
  hp.host = std::string(split.Host);
  if (hp.host.empty()) throw ESendUsage("missing host in \"" + std::string(text) + "\"");
  if (split.HasPort) hp.port = ParsePort(split.Port, "port");
  return hp;
}

std::string SendUsage(TSendCommand command) {
  switch (command) {
    case TSendCommand::scDiscover:
      return kDiscoverHelp;
    case TSendCommand::scText:
      return kTextHelp;
    case TSendCommand::scDoc:
      return kDocHelp;
    case TSendCommand::scPole:
      return kPoleHelp;
    case TSendCommand::scEncodeDoc:
    case TSendCommand::scEncodeToken:
    case TSendCommand::scEncodeCode:
      return kEncodeHelp;
    default:
      return kGlobalHelp;
  }
}

TSendOptions ParseSendArgs(const std::vector<std::string>& args) {
  if (args.empty()) throw ESendUsage("no command given (see tavro-send --help)");
  const std::string& name = args[0];
  if (name == "--help" || name == "-h" || name == "help") {
    if (name == "help" && args.size() > 1) {
      if (args[1] == "encode") return Help(TSendCommand::scEncodeDoc);
      return Help(CommandByName(args[1]));
    }
    return Help(TSendCommand::scHelp);
  }

  TSendOptions o;
  if (name == "encode") {
    if (WantsHelp(args, 1)) return Help(TSendCommand::scEncodeDoc);
    if (args.size() < 2) throw ESendUsage("encode needs doc, token or code (see encode --help)");
    const std::string& what = args[1];
    if (what == "doc") {
      o.command = TSendCommand::scEncodeDoc;
    } else if (what == "token") {
      o.command = TSendCommand::scEncodeToken;
    } else if (what == "code") {
      o.command = TSendCommand::scEncodeCode;
    } else {
      throw ESendUsage("encode " + what + Suggestion(what, {"doc", "token", "code"}) +
                       ": expected encode doc, encode token or encode code");
    }
    TScanned s = Scan(args, 2, o.command, "encode " + what);
    ApplyKey(s, o);
    if (o.command == TSendCommand::scEncodeDoc) {
      if (!s.positional.empty())
        throw ESendUsage("encode doc takes no host or text: \"" + s.positional[0] + "\"");
      ApplyDocOptions(s, o);
    } else {
      if (s.positional.size() > 1 || (s.positional.empty() && ResolveCode(s).empty()))
        throw ESendUsage("encode " + what +
                         " needs exactly one access code (CODE, --code-file FILE or TAVRO_CODE)");
      o.code = s.positional.empty() ? ResolveCode(s) : ResolveCode(s, s.positional[0]);
    }
    return o;
  }

  o.command = CommandByName(name);
  if (WantsHelp(args, 1)) return Help(o.command);
  TScanned s = Scan(args, 1, o.command, name);

  switch (o.command) {
    case TSendCommand::scDiscover: {
      o.timeoutSeconds = 2.0;
      for (const auto& [opt, value] : s.options) {
        if (opt == "--to") {
          if (value.empty()) throw ESendUsage("--to needs an address");
          o.discoveryTo = value;
        } else if (opt == "--port") {
          o.discoveryPort = ParsePort(value, "--port");
        } else if (opt == "--id") {
          if (value.empty()) throw ESendUsage("--id must not be empty");
          o.discoveryId = value;
        } else if (opt == "--timeout") {
          o.timeoutSeconds = ParseSeconds(value);
        } else if (opt == "--json") {
          o.json = true;
        }
      }
      if (!s.positional.empty())
        throw ESendUsage("discover takes no arguments besides options: \"" + s.positional[0] +
                         "\"");
      break;
    }
    case TSendCommand::scText: {
      ApplyNetOptions(s, o);
      ApplyKey(s, o);
      bool codeOption = false;
      for (const auto& [opt, value] : s.options) {
        if (opt == "--raw") o.raw = true;
        if (opt == "--code" || opt == "--code-file") codeOption = true;
      }
      if (o.transport == TSendTransport::stHttps) o.textCode = ResolveCode(s);
      if (o.transport == TSendTransport::stHttps && o.textCode.empty())
        throw ESendUsage(
            "text --https needs --code CODE, --code-file FILE or TAVRO_CODE (the display's "
            "access code)");
      if (o.transport != TSendTransport::stHttps && codeOption)
        throw ESendUsage("--code applies to text only with --https");
      if (s.positional.empty()) throw ESendUsage("text needs HOST[:PORT] and TEXT");
      THostPort hp = ParseHostPort(s.positional[0], kDefaultServerPort);
      o.host = hp.host;
      o.port = hp.port;
      o.texts.assign(s.positional.begin() + 1, s.positional.end());
      if (o.texts.empty()) throw ESendUsage("text needs at least one TEXT after the host");
      break;
    }
    case TSendCommand::scDoc: {
      ApplyNetOptions(s, o);
      ApplyKey(s, o);
      ApplyDocOptions(s, o);
      if (s.positional.size() != 1)
        throw ESendUsage(s.positional.empty()
                             ? "doc needs HOST[:PORT]"
                             : "doc takes one HOST[:PORT]; use --line for texts (got \"" +
                                   s.positional.back() + "\")");
      THostPort hp = ParseHostPort(s.positional[0], kDefaultServerPort);
      o.host = hp.host;
      o.port = hp.port;
      break;
    }
    case TSendCommand::scPole:
      ApplyPoleOptions({s.options, s.positional}, o);
      break;
    default:
      break;
  }
  return o;
}
