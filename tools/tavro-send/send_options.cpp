/*
 * Turns tavro-send's argument list into a TSendOptions, or raises ESendUsage with a message for
 * the user. ParseSendArgs picks the command (or help), Scan splits the remaining arguments into
 * options and positionals using that command's option table, and the Apply functions then read the
 * scanned options in order and check how they combine. Shared pieces hold the argument rules: the
 * access code comes from --code, --code-file or TAVRO_CODE; a document's mode is inferred from
 * sale and item options; transport options allow only one choice. The public parsers for seconds,
 * ports, host:port and access codes are also used by other commands.
 */
#include "send_options.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

#include "infra/secure/secured_text.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"
#include "send_pole.h"
#include "tool_args.h"

namespace {

using TOptTable = std::vector<TToolOption>;

// What each command takes: a flag, or an option with a value.
const TOptTable& OptionsFor(TSendCommand cmd) {
  static const TOptTable discover{
      {"--to", true}, {"--port", true}, {"--id", true}, {"--timeout", true}, {"--json", false}};
  static const TOptTable text{{"--udp", false},        {"--tcp", false},      {"--https", false},
                              {"--raw", false},        {"--code", true},      {"--timeout", true},
                              {"--code-file", true},   {"--insecure", false}, {"--cacert", true},
                              {"--server-name", true}, {"--key", true}};
  static const TOptTable encodeDoc{
      {"--code", true},        {"--code-file", true}, {"--line", true},
      {"--len", true},         {"--item", true},      {"--item-len", true},
      {"--max-lines", true},   {"--mode", true},      {"--skip-display", false},
      {"--skip-items", false}, {"--key", true},       {"--sale-item", true},
      {"--receipt", true},     {"--vat", true},       {"--selected", true}};
  // doc accepts every encode doc option plus the transport options; building it from encodeDoc
  // keeps the two lists in step.
  static const TOptTable doc = [] {
    TOptTable t = encodeDoc;
    t.insert(t.end(), {{"--udp", false},
                       {"--tcp", false},
                       {"--https", false},
                       {"--insecure", false},
                       {"--timeout", true},
                       {"--cacert", true},
                       {"--server-name", true}});
    return t;
  }();
  static const TOptTable encodeCode{{"--key", true}, {"--code-file", true}};
  // Unlike text, pole takes --tcp and --udp with a value.
  static const TOptTable pole{{"--serial", true},    {"--tcp", true},  {"--udp", true},
                              {"--emulation", true}, {"--baud", true}, {"--code-page", true},
                              {"--timeout", true}};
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
    // encode token and encode code, and any other command, get the table with only --key and
    // --code-file.
    default:
      return encodeCode;
  }
}

// The options given, in order, and the positional arguments.
using TScanned = TToolArgs;

// first skips the command words: 1 for a plain command, 2 for "encode doc" and the like. cmdName
// appears only in the message for an unknown option.
TScanned Scan(const std::vector<std::string>& args, size_t first, TSendCommand cmd,
              std::string_view cmdName) {
  try {
    return ScanToolArgs({args.begin() + static_cast<std::ptrdiff_t>(first), args.end()},
                        OptionsFor(cmd));
  } catch (const EToolArgs& e) {
    switch (e.kind) {
      case EToolArgs::TKind::tkNoValue:
        throw ESendUsage("option " + e.option + " takes no value");
      case EToolArgs::TKind::tkNeedsValue:
        throw ESendUsage("option " + e.option + " needs a value");
      default:
        throw ESendUsage("unknown option " + e.option + " for \"" + std::string(cmdName) + "\"");
    }
  }
}

// from_chars accepts no leading spaces or '+', and the check p != end rejects trailing text, so
// "12a" and " 12" are not whole numbers. A value outside lo..hi, or too big for int64 such as
// twenty digits, gives the range message; ParseInt("70000", "port", 1, 65535) fails that way.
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

// Hexadecimal as in the display's ini file ([Security] SecuredTextKey): up to 8 digits,
// optionally after "0x", "$" or "x".
uint32_t ParseKey(std::string_view text) {
  uint32_t v = 0;
  if (!ParseSecuredTextKey(text, v))
    throw ESendUsage("--key: expected up to 8 hexadecimal digits as in SecuredTextKey, got \"" +
                     std::string(text) + "\"");
  return v;
}

// Returns a copy of the code so that callers can keep it after the view's source is gone.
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
  // Names compare without case, so "Multi" and "ALL" are accepted.
  for (const auto& [name, mode] : kModes)
    if (AsciiIEquals(text, name)) return mode;
  throw ESendUsage("--mode: expected default, multi, data or all, got \"" + std::string(text) +
                   "\"");
}

// The access code from --code, else --code-file, else the environment's TAVRO_CODE; empty
// when none gives one. --code shows in the process list, the other two do not.
std::string ResolveCode(const TScanned& s, std::optional<std::string> given = std::nullopt) {
  std::optional<std::string> file;
  // Every option is scanned and the last one of each kind wins. A --code option also replaces a
  // code passed in as given, so for encode token/code a --code option takes precedence over the
  // positional code.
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
  // An environment variable that is set but empty counts as not set.
  if (const char* env = std::getenv("TAVRO_CODE"); env && *env) return CheckedCode(env);
  return {};
}

// Every ';' ends a field, so "a;;b" gives {"a", "", "b"}, "" gives {""}, and a trailing ';' adds
// an empty last field.
std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(';', start);
    out.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

// A number as the register writes it ("." or ","); empty gives none when allowed.
std::optional<double> ParseNumber(std::string_view text, std::string_view what, bool allowEmpty) {
  std::string t(TrimControl(text));
  if (t.empty() && allowEmpty) return std::nullopt;
  std::replace(t.begin(), t.end(), ',', '.');
  double v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v))
    throw ESendUsage(std::string(what) + ": not a number: \"" + std::string(text) + "\"");
  return v;
}

// "Rohlík;2;3,50;7,00;plu" gives the name Rohlík, count 2, price 3.5, amount 7 and type plu. Empty
// number fields give none, and an empty TYPE is allowed, which FillSale turns into itNone. The
// name and ID are kept as written, without trimming.
TSendSaleItem ParseSaleItem(std::string_view text) {
  const auto f = SplitFields(text);
  if (f.size() < 4 || f.size() > 6)
    throw ESendUsage("--sale-item: expected \"NAME;COUNT;PRICE;AMOUNT[;TYPE[;ID]]\", got \"" +
                     std::string(text) + "\"");
  TSendSaleItem item;
  item.name = f[0];
  item.count = ParseNumber(f[1], "--sale-item COUNT", true);
  item.price = ParseNumber(f[2], "--sale-item PRICE", true);
  item.amount = ParseNumber(f[3], "--sale-item AMOUNT", true);
  if (f.size() > 4) {
    item.type = AsciiLower(TrimControl(f[4]));
    static const char* const kTypes[] = {"", "plu", "pay", "reb", "sum", "jouid"};
    if (std::find(std::begin(kTypes), std::end(kTypes), item.type) == std::end(kTypes))
      throw ESendUsage("--sale-item TYPE: \"" + f[4] + "\"; expected plu, pay, reb, sum or jouid");
  }
  if (f.size() > 5) item.id = f[5];
  return item;
}

std::pair<std::string, std::string> ParseReceipt(std::string_view text) {
  const size_t eq = text.find('=');
  const std::string key = AsciiLower(TrimControl(text.substr(0, eq)));
  static const char* const kKeys[] = {"bonsumaex", "paysuma",   "overpay", "tipamount",
                                      "cashsum",   "rounddiff", "dataset"};
  // Without '=' the key is the whole text, which fails here too; the key is trimmed and compared
  // without case, so " PaySuma =12" is accepted.
  if (eq == std::string_view::npos ||
      std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
    throw ESendUsage(
        "--receipt: expected KEY=VALUE with KEY one of bonsumaex, paysuma, "
        "overpay, tipamount, cashsum, rounddiff, dataset; got \"" +
        std::string(text) + "\"");
  const std::string value(TrimControl(text.substr(eq + 1)));
  // dataset is stored as "true" or "false" only ("1" and "0" are mapped), because FillSale
  // compares with "true".
  if (key == "dataset") {
    const std::string v = AsciiLower(value);
    if (v != "true" && v != "false" && v != "1" && v != "0")
      throw ESendUsage("--receipt dataset: expected true or false, got \"" + value + "\"");
    return {key, v == "true" || v == "1" ? "true" : "false"};
  }
  // The number is only checked here; the text, comma included, is kept and turned into a number
  // when the document is filled.
  ParseNumber(value, "--receipt " + key, false);
  return {key, value};
}

TSendVatRow ParseVat(std::string_view text) {
  const auto f = SplitFields(text);
  if (f.size() != 3)
    throw ESendUsage("--vat: expected \"RATE;BASE;TAX\", got \"" + std::string(text) + "\"");
  // With allowEmpty false, ParseNumber either returns a value or throws, so dereferencing its
  // result is always valid here.
  return {*ParseNumber(f[0], "--vat RATE", false), *ParseNumber(f[1], "--vat BASE", false),
          *ParseNumber(f[2], "--vat TAX", false)};
}

// Applies the document options shared by "doc" and "encode doc".
void ApplyDocOptions(const TScanned& s, TSendOptions& o) {
  bool modeGiven = false;
  // The code is read before the loop, so a malformed code is reported first; a missing code is
  // reported only after the other options are checked.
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
      // -1 is the only negative value allowed for --max-lines; --len and --item-len must be 0 or
      // more.
      o.doc.maxLines = static_cast<int32_t>(ParseInt(value, "--max-lines", -1, 100000));
    } else if (name == "--mode") {
      o.doc.mode = ParseMode(value);
      modeGiven = true;
    } else if (name == "--skip-display") {
      o.doc.skipDisplay = true;
    } else if (name == "--skip-items") {
      o.doc.skipItems = true;
    } else if (name == "--sale-item") {
      o.doc.saleItems.push_back(ParseSaleItem(value));
    } else if (name == "--receipt") {
      // A repeated receipt key replaces the earlier entry and moves to the end, so "--receipt
      // paysuma=1 --receipt paysuma=2" keeps only 2.
      auto kv = ParseReceipt(value);
      auto& r = o.doc.receipt;
      r.erase(
          std::remove_if(r.begin(), r.end(), [&](const auto& e) { return e.first == kv.first; }),
          r.end());
      r.push_back(std::move(kv));
    } else if (name == "--vat") {
      // Checked before adding, so an eleventh --vat fails; ten rows map to tax indices 0 to 9.
      if (o.doc.vat.size() >= 10) throw ESendUsage("--vat: at most 10 tax rows (index 0 to 9)");
      o.doc.vat.push_back(ParseVat(value));
    } else if (name == "--selected") {
      o.doc.selected = static_cast<int32_t>(ParseInt(value, "--selected", 0, 2147483647));
    }
  }
  if (!codeGiven)
    throw ESendUsage(
        "--code CODE (or --code-file FILE, or TAVRO_CODE) is required (the display's access "
        "code)");
  // Sale data alone switches the mode to data. When --item is also given, --mode must be given
  // explicitly as all, because multi cannot carry sale data and data cannot carry items.
  if (o.doc.HasSale()) {
    if (!modeGiven && o.doc.items.empty()) {
      o.doc.mode = TSendDocMode::sdmData;
      modeGiven = true;
    } else if (!modeGiven ||
               (o.doc.mode != TSendDocMode::sdmData && o.doc.mode != TSendDocMode::sdmAll)) {
      throw ESendUsage(
          "--sale-item, --receipt, --vat and --selected are carried only with --mode data or "
          "--mode all");
    }
  }
  // --item without --mode switches to multi. This branch is never reached after the inference
  // above, because that inference runs only when there are no items.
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
  // Each transport option overwrites the last, but more than one is rejected after the loop; when
  // none is given, the transport stays at the default of TSendOptions.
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
  // These checks run after the loop, so the options may come in any order.
  if (o.insecure && !o.caCertFile.empty())
    throw ESendUsage("--insecure and --cacert exclude each other");
  if (!https && (o.insecure || !o.caCertFile.empty() || !o.serverName.empty()))
    throw ESendUsage("--insecure, --cacert and --server-name apply only with --https");
}

// Every --key is parsed, so a bad value fails even when a later --key is valid; the last one wins.
void ApplyKey(const TScanned& s, TSendOptions& o) {
  for (const auto& [name, value] : s.options)
    if (name == "--key") o.securedKey = ParseKey(value);
}

bool WantsHelp(const std::vector<std::string>& args, size_t first) {
  for (size_t i = first; i < args.size(); ++i) {
    // Arguments after "--" are not checked, so a text such as "-h" given after it is not taken as
    // a request for help.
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
    // The check d < max length keeps a one-letter name from matching a different one-letter name
    // at distance 1. With a strict <, the first of two equally close names wins; "txt" gives
    // "text".
    if (d < bestDistance && d < std::max(k.size(), name.size())) {
      best = k;
      bestDistance = d;
    }
  }
  return best.empty() ? std::string() : " (did you mean \"" + std::string(best) + "\"?)";
}

// encode and help are handled before this is called, and appear here only as suggestions for a
// typo.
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
  // A zone after '%' is cut off before inet_pton, which does not accept zones, so "fe80::1%eth0"
  // passes as an address.
  std::string address(text.substr(0, text.find('%')));
  in6_addr parsed{};
  return inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
}

void SetHost(std::string_view text, TSendOptions& o) {
  THostPort hp = ParseHostPort(text, kDefaultServerPort);
  o.host = hp.host;
  o.port = hp.port;
}

void ApplyDiscoverOptions(const TScanned& s, TSendOptions& o) {
  // The default of 2 seconds is set before the loop, so a --timeout option replaces it.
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
    throw ESendUsage("discover takes no arguments besides options: \"" + s.positional[0] + "\"");
}

void ApplyTextOptions(const TScanned& s, TSendOptions& o) {
  ApplyNetOptions(s, o);
  ApplyKey(s, o);
  bool codeOption = false;
  for (const auto& [opt, value] : s.options) {
    if (opt == "--raw") o.raw = true;
    if (opt == "--code" || opt == "--code-file") codeOption = true;
  }
  // The code is resolved only for HTTPS, so a TAVRO_CODE in the environment does not trigger the
  // error below for UDP or TCP; only an explicit --code or --code-file does.
  if (o.transport == TSendTransport::stHttps) o.textCode = ResolveCode(s);
  if (o.transport == TSendTransport::stHttps && o.textCode.empty())
    throw ESendUsage(
        "text --https needs --code CODE, --code-file FILE or TAVRO_CODE (the display's "
        "access code)");
  if (o.transport != TSendTransport::stHttps && codeOption)
    throw ESendUsage("--code applies to text only with --https");
  if (s.positional.empty()) throw ESendUsage("text needs HOST[:PORT] and TEXT");
  SetHost(s.positional[0], o);
  // All positionals after the host become texts in order; BuildTextPayload joins them or decodes
  // them in raw mode.
  o.texts.assign(s.positional.begin() + 1, s.positional.end());
  if (o.texts.empty()) throw ESendUsage("text needs at least one TEXT after the host");
}

// "encode doc", "encode token CODE", "encode code CODE".
TSendOptions ParseEncode(const std::vector<std::string>& args) {
  // Help for any encode form shows the encode doc help; it is checked before the subcommand is
  // validated, so "encode bad --help" still gives help.
  if (WantsHelp(args, 1)) return Help(TSendCommand::scEncodeDoc);
  if (args.size() < 2) throw ESendUsage("encode needs doc, token or code (see encode --help)");
  TSendOptions o;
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
    // Exactly one code is needed: a single positional, or --code, --code-file or TAVRO_CODE when
    // there is no positional. ResolveCode validates the code each time it is called.
    if (s.positional.size() > 1 || (s.positional.empty() && ResolveCode(s).empty()))
      throw ESendUsage("encode " + what +
                       " needs exactly one access code (CODE, --code-file FILE or TAVRO_CODE)");
    o.code = s.positional.empty() ? ResolveCode(s) : ResolveCode(s, s.positional[0]);
  }
  return o;
}

}  // namespace

// Fractions are accepted: "0.5" gives half a second. Zero, negative values, values over 3600 and
// non-finite values are rejected.
double ParseSeconds(std::string_view text) {
  double v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || p != end || !std::isfinite(v) || v <= 0 || v > 3600)
    throw ESendUsage("--timeout: expected seconds in (0, 3600], got \"" + std::string(text) + "\"");
  return v;
}

// The first digit of each half must be 1-9: "123-456" passes, while "023-456" and "123456" fail.
bool IsValidAccessCode(std::string_view code) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto lead = [](char c) { return c >= '1' && c <= '9'; };
  return code.size() == 7 && lead(code[0]) && digit(code[1]) && digit(code[2]) && code[3] == '-' &&
         lead(code[4]) && digit(code[5]) && digit(code[6]);
}

uint16_t ParsePort(std::string_view text, std::string_view what) {
  return static_cast<uint16_t>(ParseInt(text, what, 1, 65535));
}

// Bracketed IPv6 with a port looks like "[fe80::1]:9110". The port stays at defaultPort unless the
// text gives one.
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

TSendOptions ParseSendArgs(const std::vector<std::string>& args) {
  if (args.empty()) throw ESendUsage("no command given (see tavro-send --help)");
  const std::string& name = args[0];
  // "help CMD" shows that command's help, and "help encode" shows the encode doc help; an unknown
  // CMD raises the unknown-command error with a suggestion.
  if (name == "--help" || name == "-h" || name == "help") {
    if (name == "help" && args.size() > 1) {
      if (args[1] == "encode") return Help(TSendCommand::scEncodeDoc);
      return Help(CommandByName(args[1]));
    }
    return Help(TSendCommand::scHelp);
  }
  if (name == "encode") return ParseEncode(args);

  TSendOptions o;
  o.command = CommandByName(name);
  // Help is checked before Scan, so "--help" works even next to an option the command would not
  // accept.
  if (WantsHelp(args, 1)) return Help(o.command);
  TScanned s = Scan(args, 1, o.command, name);
  switch (o.command) {
    case TSendCommand::scDiscover:
      ApplyDiscoverOptions(s, o);
      break;
    case TSendCommand::scText:
      ApplyTextOptions(s, o);
      break;
    case TSendCommand::scDoc:
      ApplyNetOptions(s, o);
      ApplyKey(s, o);
      ApplyDocOptions(s, o);
      // ApplyDocOptions has already run, so an option error is reported before a missing or extra
      // host.
      if (s.positional.size() != 1)
        throw ESendUsage(s.positional.empty()
                             ? "doc needs HOST[:PORT]"
                             : "doc takes one HOST[:PORT]; use --line for texts (got \"" +
                                   s.positional.back() + "\")");
      SetHost(s.positional[0], o);
      break;
    case TSendCommand::scPole:
      ApplyPoleOptions(s, o);
      break;
    default:
      break;
  }
  return o;
}
