#pragma once
// Command line of tavro-send: what to do, where to send it and what to put in it. Parsing
// never touches the network; every mistake raises ESendUsage (exit code 2).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infra/errors/exception_base.h"
#include "infra/tavro_protocol.h"

// Bad command line: unknown option, missing or malformed value, bad access code, bad port.
TAVRO_EXCEPTION_CLASS(ESendUsage, ERQBase);

enum class TSendCommand : uint8_t {
  scHelp,         // print the help text of fHelpFor
  scDiscover,     // discovery request, list the displays that answer
  scText,         // pole-display text
  scDoc,          // secured display document
  scEncodeDoc,    // print the document instead of sending it
  scEncodeToken,  // print a bearer token for an access code
  scEncodeCode,   // print the secured text of an access code (SecuredHash in the ini file)
  scPole,         // what a register sends a pole display, over a serial port, TCP or UDP
};

enum class TSendTransport : uint8_t { stUdp, stTcp, stHttps };

// Which parts a document carries (the document's own mode, spelled as on the command line).
enum class TSendDocMode : uint8_t { sdmDefault, sdmMulti, sdmData, sdmAll };

inline constexpr std::string_view kDefaultDiscoveryTo = "255.255.255.255";

// One --sale-item: "NAME;COUNT;PRICE;AMOUNT[;TYPE[;ID]]"; an empty figure is not sent.
struct TSendSaleItem {
  std::string name;
  std::optional<double> count, price, amount;
  std::string type;  // "", plu, pay, reb, sum, jouid
  std::string id;
};

// One --vat: the tax row at its position (rate, base = price, tax).
struct TSendVatRow {
  double rate = 0, base = 0, tax = 0;
};

struct TSendDocOptions {
  std::string code;  // access code "123-456"
  std::vector<std::string> lines;
  int32_t lineLen = 0;  // 0: not given
  std::vector<std::string> items;
  int32_t itemLen = 0;    // 0: not given
  int32_t maxLines = -1;  // -1: not given
  TSendDocMode mode = TSendDocMode::sdmDefault;
  bool skipDisplay = false;
  bool skipItems = false;
  // Data-mode records: the item list and the receipt (modes data and all).
  std::vector<TSendSaleItem> saleItems;
  std::vector<std::pair<std::string, std::string>> receipt;  // key=value, later keys win
  std::vector<TSendVatRow> vat;
  std::optional<int32_t> selected;
  bool HasSale() const {
    return !saleItems.empty() || !receipt.empty() || !vat.empty() || selected;
  }
};

// "pole": the command set of the pole display and where the bytes go.
enum class TSendPoleSet : uint8_t { spsCd5220, spsEpson };
struct TSendPoleOptions {
  TSendPoleSet set = TSendPoleSet::spsCd5220;
  std::string device;  // serial port; empty: TCP or UDP to host:port
  uint32_t baud = 9600;
  std::string codePage = "windows-1250";
  std::vector<std::string> lines;
};

struct TSendOptions {
  TSendCommand command = TSendCommand::scHelp;
  // Help: which command's help to print (scHelp = the global one).
  TSendCommand helpFor = TSendCommand::scHelp;

  // Network operations.
  double timeoutSeconds = 5.0;
  TSendTransport transport = TSendTransport::stUdp;
  std::string host;
  uint16_t port = kDefaultServerPort;

  // discover
  uint16_t discoveryPort = kDiscoveryPort;
  std::string discoveryId{kDiscoveryId};
  std::string discoveryTo{kDefaultDiscoveryTo};
  bool json = false;

  // text
  std::vector<std::string> texts;
  bool raw = false;
  std::string textCode;  // text over HTTPS needs the access code for the token

  // doc / encode doc
  TSendDocOptions doc;

  // HTTPS
  bool insecure = false;
  std::string caCertFile;  // empty: the system CA store
  std::string serverName;  // name checked in the certificate (and sent as SNI); empty: host

  // encode token / encode code
  std::string code;

  // pole
  TSendPoleOptions pole;

  // Key of the secured text when the display's ini file overrides the built-in one.
  std::optional<uint32_t> securedKey;
};

// Parses the arguments after the program name.
TSendOptions ParseSendArgs(const std::vector<std::string>& args);

// Help text of a command (scHelp: the overview).
std::string SendUsage(TSendCommand command);

// "123-456": a digit 1-9, two digits, "-", a digit 1-9, two digits.
bool IsValidAccessCode(std::string_view code);

// "HOST", "HOST:PORT", "[IPV6]" or "[IPV6]:PORT"; raises ESendUsage for a bad port or an
// empty host.
struct THostPort {
  std::string host;
  uint16_t port = 0;
};
THostPort ParseHostPort(std::string_view text, uint16_t defaultPort);

// A port in 1..65535 given as decimal text; raises ESendUsage naming the option otherwise.
uint16_t ParsePort(std::string_view text, std::string_view what);

// --timeout: seconds in (0, 3600]; raises ESendUsage otherwise.
double ParseSeconds(std::string_view text);
