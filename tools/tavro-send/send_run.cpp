/*
 * Executes one parsed tavro-send command and maps its outcome to an exit code. RunSendArgs copies
 * the arguments, parses them and hands the options to RunSend. RunSend runs Run inside a handler
 * that turns ESendUsage into exit code 2 and any other std::exception into 1. Run dispatches on
 * the command: the encode commands only print, text and doc build a payload and pass it to
 * Deliver, pole goes to RunPole, and discover lists the answers.
 */
#include "send_run.h"

#include <chrono>
#include <cmath>
#include <ostream>

#include "infra/secure/secured_text.h"
#include "infra/tavro_version.h"
#include "send_document.h"
#include "send_escapes.h"
#include "send_net.h"
#include "send_net_run.h"
#include "send_pole.h"

namespace {

// Milliseconds rounded up, so a fractional timeout never shrinks: 0.0015 s gives 2 ms.
TSendTimeout Timeout(const TSendOptions& o) {
  return TSendTimeout(static_cast<int64_t>(std::ceil(o.timeoutSeconds * 1000.0)));
}

const char* TransportName(TSendTransport t) {
  switch (t) {
    case TSendTransport::stUdp:
      return "UDP";
    case TSendTransport::stTcp:
      return "TCP";
    default:
      return "HTTPS";
  }
}

// What the display's status answer means for the sender.
std::string HttpsHint(int status) {
  switch (status) {
    case 400:
      return " (the display did not take the body)";
    case 401:
      return " (the display refused the bearer token: check the access code)";
    case 404:
      return " (wrong endpoint)";
    case 405:
      return " (method not allowed)";
    case 413:
      return " (body too large)";
    default:
      return "";
  }
}

// --key, or the built-in key every display starts with.
uint32_t SendKey(const TSendOptions& o) {
  return o.securedKey.value_or(kDefaultSecuredTextKey);
}

// UDP and TCP leave the switch and print a byte count. HTTPS returns from inside it and prints the
// status line to out either way; success means a status in 200..299. `code` only goes into the
// bearer token, so it matters only for HTTPS.
int Deliver(const TSendOptions& o, const std::string& payload, const std::string& code,
            std::ostream& out, std::ostream& err) {
  switch (o.transport) {
    case TSendTransport::stUdp:
      SendUdpPayload(o.host, o.port, payload, Timeout(o));
      break;
    case TSendTransport::stTcp:
      SendTcpPayload(o.host, o.port, payload, Timeout(o));
      break;
    case TSendTransport::stHttps: {
      THttpsRequest r;
      r.host = o.host;
      r.port = o.port;
      r.body = payload;
      r.bearerToken = BuildSendBearerToken(code, SendKey(o));
      r.insecure = o.insecure;
      r.caCertFile = o.caCertFile;
      r.serverName = o.serverName;
      r.timeout = Timeout(o);
      THttpsAnswer a = PostHttps(r);
      out << "HTTP " << a.status << (a.reason.empty() ? "" : " ") << a.reason << "\n";
      // The reason and a hint go to err; for example, 401 adds the hint to check the access code.
      if (a.status < 200 || a.status > 299) {
        err << "tavro-send: HTTPS " << HostPortText(o.host, o.port) << ": refused with HTTP status "
            << a.status << (a.reason.empty() ? "" : " ") << a.reason << HttpsHint(a.status) << "\n";
        return kSendExitFailed;
      }
      return kSendExitOk;
    }
  }
  out << "sent " << payload.size() << " bytes over " << TransportName(o.transport) << " to "
      << HostPortText(o.host, o.port) << "\n";
  return kSendExitOk;
}

int Run(const TSendOptions& o, std::ostream& out, std::ostream& err) {
  switch (o.command) {
    case TSendCommand::scHelp:
      out << SendUsage(o.helpFor);
      return kSendExitOk;
    case TSendCommand::scEncodeToken:
      out << BuildSendBearerToken(o.code, SendKey(o)) << "\n";
      return kSendExitOk;
    case TSendCommand::scEncodeCode:
      out << BuildSecuredAccessCode(o.code, SendKey(o)) << "\n";
      return kSendExitOk;
    case TSendCommand::scEncodeDoc:
      out << BuildDisplayDocument(o.doc, SendKey(o));
      return kSendExitOk;
    case TSendCommand::scText:
      return Deliver(o, BuildTextPayload(o.texts, o.raw), o.textCode, out, err);
    case TSendCommand::scDoc:
      return Deliver(o, BuildDisplayDocument(o.doc, SendKey(o)), o.doc.code, out, err);
    case TSendCommand::scPole:
      return RunPole(o, out);
    // Answers are printed before the emptiness check, so with --json an empty list still prints
    // whatever FormatDiscoveryJson gives for it, and then exits 1.
    case TSendCommand::scDiscover: {
      auto answers = DiscoverDisplays(o.discoveryTo, o.discoveryPort, o.discoveryId, Timeout(o));
      if (o.json) {
        out << FormatDiscoveryJson(answers) << "\n";
      } else {
        for (const auto& a : answers) out << FormatDiscoveryLine(a) << "\n";
      }
      if (answers.empty()) {
        err << "tavro-send: no display answered at " << o.discoveryTo << ":" << o.discoveryPort
            << "\n";
        return kSendExitFailed;
      }
      return kSendExitOk;
    }
  }
  // Reached only for a command value outside the enumerators.
  return kSendExitUsage;
}

}  // namespace

// ESendUsage is caught before std::exception so that usage errors raised while running, such as an
// unreadable CA file, still exit 2.
int RunSend(const TSendOptions& options, std::ostream& out, std::ostream& err) {
  try {
    return Run(options, out, err);
  } catch (const ESendUsage& e) {
    err << "tavro-send: " << e.what() << "\n";
    return kSendExitUsage;
  } catch (const std::exception& e) {
    err << "tavro-send: " << e.what() << "\n";
    return kSendExitFailed;
  }
}

int RunSendArgs(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  // --version is handled before parsing only when it is the sole argument; with anything beside
  // it, the parser sees it.
  if (args.size() == 1 && args[0] == "--version") {
    out << "tavro-send " << kTavroVersion << "\n";
    return kSendExitOk;
  }
  TSendOptions options;
  try {
    options = ParseSendArgs(args);
  } catch (const ESendUsage& e) {
    // Only parse errors get the pointer to --help; usage errors raised later inside RunSend do
    // not.
    err << "tavro-send: " << e.what() << "\n(see tavro-send --help)\n";
    return kSendExitUsage;
  }
  return RunSend(options, out, err);
}
