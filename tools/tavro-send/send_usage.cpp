// Help texts of tavro-send, printed as they stand (the man page is made from them).
#include "send_options.h"

namespace {

// Shown for scHelp and for any command without its own text. Raw string literals keep backslashes
// and quotes as typed, and the text ends with its own newline because Run writes it without adding
// one. The exit codes listed match kSendExitOk, kSendExitFailed and kSendExitUsage in send_run.h.
// Each usage line repeats the one in its command's own text below, so a change to a command's
// syntax means changing both places.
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

// The defaults are written here as literal text, not taken from kDiscoveryPort, kDiscoveryId or
// kDefaultDiscoveryTo, so they must be kept in step with those constants by hand. The raw string
// lets the JSON request appear with its quotes unescaped.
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

// The escapes in the --raw paragraph stay as literal backslash text in the output because of the
// raw string, so they are printed exactly as a user has to type them. The default timeout of 5
// matches TSendOptions::timeoutSeconds.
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

// The --mode words match TSendDocMode, the TYPE words match the comment of TSendSaleItem, and the
// document options listed are the fields of TSendDocOptions. A new document option needs a line
// here and in the option list of kEncodeHelp, which names the same options for encode doc.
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
  --sale-item "NAME;COUNT;PRICE;AMOUNT[;TYPE[;ID]]"
                    a sale item (repeat); TYPE plu | pay | reb | sum | jouid; an empty
                    figure is left out; implies --mode data when --mode is not given
  --receipt KEY=VALUE
                    a receipt value (repeat; a later KEY wins): bonsumaex, paysuma,
                    overpay, tipamount, cashsum, rounddiff, or dataset=true|false
                    (dataset is true unless given)
  --vat "RATE;BASE;TAX"
                    a VAT row (repeat, up to 10: tax index 0, 1, ...)
  --selected N      the register's selected item (0 = the first item sent)
  --timeout S       network time-out in seconds (default 5)
  --insecure        HTTPS: do not verify the display's certificate
  --cacert FILE     HTTPS: verify the certificate against this PEM file
                    (default: the system CA store)
  --server-name N   HTTPS: name expected in the certificate and sent as SNI (default HOST)
  --key KEY         secured-text key when the display overrides the built-in one:
                    the hexadecimal value of [Security] SecuredTextKey in its ini file
)";

// One text serves all three encode subcommands, and it points to kDocHelp for --key instead of
// repeating it.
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
--skip-items, --sale-item, --receipt, --vat, --selected).
)";

// The 20-character cut and the 9600 default are kPoleWidth in send_pole.cpp and
// TSendPoleOptions::baud. The --emulation and --code-page words are the ones ApplyPoleOptions
// accepts, so changing either side means changing the other.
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

}  // namespace

// The switch lists each command that has its own text and lets the default give the overview, so
// scHelp and any value not listed get kGlobalHelp. The const char* is copied into the returned
// string.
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
    // When helpFor is any of the three encode commands, the same shared text is returned.
    case TSendCommand::scEncodeDoc:
    case TSendCommand::scEncodeToken:
    case TSendCommand::scEncodeCode:
      return kEncodeHelp;
    default:
      return kGlobalHelp;
  }
}
