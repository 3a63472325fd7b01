#include "app/display_servers.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/pole/foreign_protocol.h"
#include "infra/log/app_log.h"
#include "infra/log/refusal_log_limiter.h"
#include "infra/secure/bearer_token.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"
#include "infra/text/translation.h"
#include "net/http/http_server.h"
#include "net/network_loop.h"
#include "net/serial_port_reader.h"
#include "net/tcp_server.h"
#include "net/udp/discovery_server.h"
#include "net/udp/udp_server.h"

std::string StartFailureReason(int systemError, const std::string& text) {
  switch (systemError) {
    case 0:
      return {};
    case EADDRINUSE:
      return TavTr("TDisplayServers", ": port už používá jiný program (možná další displej)");
    case EACCES:
    case EPERM:
      return TavTr("TDisplayServers", ": přístup odepřen (port pod 1024 smí otevřít jen správce)");
    case EADDRNOTAVAIL:
      return TavTr("TDisplayServers", ": adresa není na tomto počítači k dispozici");
    default:
      return text.empty() ? std::string() : ": " + text;
  }
}

THttpPayloadCheck CheckHttpPayload(int64_t contentLength, std::string_view contentTypeHeader) {
  if (contentLength == 0) return THttpPayloadCheck::hpcEmpty204;
  std::string mediaType, charset;
  SplitContentType(contentTypeHeader, mediaType, charset);
  if (!AsciiIEquals(mediaType, "application/xml") || !AsciiIEquals(charset, "utf-8"))
    return THttpPayloadCheck::hpcBadRequest400;
  return THttpPayloadCheck::hpcAccept;
}

struct TDisplayServers::TImpl {
  explicit TImpl(TPayloadSink& sink)
      : Sink(sink),
        UDP(Loop),
        TCP(Loop),
        Disc(Loop, [&sink](std::function<void()> job, std::function<void(bool)> done) {
          sink.SubmitJob(std::move(job), std::move(done));
        }) {}
  // The event loop the servers' sessions run on; outlives them.
  TNetworkLoop Loop;
  // Abandoned while the servers stop, so that the user-interface thread never waits for a
  // thread that waits for it.
  TPayloadSink& Sink;
  TUDPServerRQ UDP;
  TTcpServer TCP;
  TSCServerHTTP HTTP{Loop};
  TDiscoveryServer Disc;
  // Serial input: every read goes to the user-interface thread through the queue, in turn
  // with the network's payloads, and the port is read on once it was taken.
  TPayloadProc OnSerial;
  std::string SerialPort;  // user-interface thread, for the log line of a read that failed
  TSerialPortReader Serial{Loop, [this](std::string_view bytes, std::function<void()> done) {
                             Sink.SubmitJob(
                                 [this, data = std::string(bytes)] { OnSerialRead(data); },
                                 [done = std::move(done)](bool) { done(); });
                           }};
  void OnSerialRead(const std::string& data) {
    if (!OnSerial) return;
    try {
      OnSerial(data);
    } catch (const std::exception& e) {
      // Bad data must not end the reader; the next read goes on.
      AppLogException(e, "Serial port " + SerialPort, 0);
    }
  }

  // Data of another protocol (an HTTPS or HTTP client pointed at a UDP or TCP display):
  // logged with the sender and a hint, never shown to the customer.
  TRefusalLogLimiter ForeignLog{
      "Ignored data from", [](std::string_view line) { AppLog(nullptr, 0, std::string(line)); }};
  bool IgnoredAsForeign(std::string_view payload, const std::string& peer, TTDServerMode mode) {
    const TForeignProtocol p = DetectForeignProtocol(payload);
    if (p == TForeignProtocol::fpNone) return false;
    ForeignLog.Refused(peer, ForeignProtocolHint(p, mode));
    return true;
  }

  // UDPDataAvailable: on the network loop, which queues the decoded datagram and reads on
  // once it is queued (later only while the queue is full).
  void UDPDataAvailable(const TBytes& data, const std::string& peer, std::function<void()> done) {
    std::string_view payload(reinterpret_cast<const char*>(data.data()), data.size());
    if (IgnoredAsForeign(payload, peer, tdsmUDP)) {
      done();
      return;
    }
    Sink.Submit(payload, false, [done = std::move(done)](TPayloadSink::TResult) { done(); });
  }

  // A TCP payload: everything the connection had sent when it was read. The connection reads
  // on once the payload has been shown, so its payloads are applied in order.
  void TCPPayload(std::string payload, const TNetIPAddress& remote,
                  std::function<void(TTcpServer::TVerdict)> done) {
    // The rest of such a connection is of the same protocol: none of it is shown.
    if (IgnoredAsForeign(payload, remote.IP, tdsmTCP)) {
      done({false, nullptr});
      return;
    }
    Sink.SubmitOwned(std::move(payload), true, [done = std::move(done)](TPayloadSink::TResult r) {
      done({r.Applied, r.Error});
    });
  }

  // HTTPCServerClientRecSendData: on the network loop. The body is decoded here and handed
  // over (pole text keeps it as the raw payload, without a copy); the answer follows once the
  // display has taken the payload.
  void HTTPCServerClientRecSendData(THttpRequest request, THttpAnswerFn answer) {
    switch (CheckHttpPayload(request.ContentLength, request.Header("Content-Type"))) {
      case THttpPayloadCheck::hpcEmpty204:
        answer(THttpAnswer::WithStatus(204));
        return;
      case THttpPayloadCheck::hpcBadRequest400:
        break;
      case THttpPayloadCheck::hpcAccept:
        if (!request.Body || request.Body->empty()) break;
        Sink.SubmitOwned(std::move(*request.Body), true, [answer](TPayloadSink::TResult r) {
          if (!r.Applied && !r.Error) {
            answer(THttpAnswer());  // the servers stop: the connection closes unanswered
            return;
          }
          THttpAnswer a = THttpAnswer::WithStatus(200);
          a.Error = r.Error;  // answered 500 and logged by the server
          answer(std::move(a));
        });
        return;
    }
    // What an admin needs to see when a register's posts are never shown.
    HTTP.Refused(request.Peer,
                 "400, not a display payload (Content-Type must be "
                 "application/xml; charset=utf-8)");
    THttpAnswer bad = THttpAnswer::WithStatus(400);
    bad.Reason = "Bad Request";
    answer(std::move(bad));
  }
};

TDisplayServers::TDisplayServers(TPayloadSink& sink, std::string securityFile,
                                 uint16_t discoveryPort)
    : fSecurityFile(std::move(securityFile)), fImpl(std::make_unique<TImpl>(sink)) {
  TImpl& d = *fImpl;
  // UDP server.
  d.UDP.SetPortInt(kDefaultServerPort);
  d.UDP.OnServerDataAvailable = [&d](const TBytes& data, TUDPServerClientLinkRQ& sender,
                                     std::function<void()> done) {
    d.UDPDataAvailable(data, sender.ConnectionInfo().fRemoteIP.IP, std::move(done));
  };
  d.UDP.SetServerBufferSize(kUdpReceiveBufferSize);
  // TCP server.
  d.TCP.SetPortInt(kDefaultServerPort);
  d.TCP.OnPayload = [&d](std::string payload, const TNetIPAddress& remote,
                         std::function<void(TTcpServer::TVerdict)> done) {
    d.TCPPayload(std::move(payload), remote, std::move(done));
  };
  // HTTP server.
  d.HTTP.SCAllowedCommands = THTTPCommandTypes{hcPOST};
  d.HTTP.SetHttpEndPoint(kHttpEndPoint);
  d.HTTP.SetEndpointMode(emExact);
  d.HTTP.SetSCMaxConnections(kHttpMaxConnections);
  d.HTTP.OnRequest = [&d](THttpRequest request, THttpAnswerFn answer) {
    d.HTTPCServerClientRecSendData(std::move(request), std::move(answer));
  };
  d.HTTP.SCSecurityXmlFile = fSecurityFile;
  d.HTTP.SCServerHTTPOpts = TSCServerHTTPOpts{scshoAuthentificate, scshoUseSSL, scshoKeepAlive};
  // Discovery responder.
  d.Disc.DiscoveryPort = discoveryPort;
  d.Disc.DiscoveryId = kDiscoveryId;
  d.Disc.KnownPeers = d.HTTP.SCKnownPeers;  // registers proven over HTTPS pass the overall limit
}

TDisplayServers::~TDisplayServers() {
  StopAll();
}

void TDisplayServers::StopAll() {
  if (!fImpl) return;
  fImpl->Sink.Abandon();  // transport threads waiting for the display give up
  fImpl->UDP.TrySetActive(false);
  fImpl->TCP.TrySetActive(false);
  fImpl->HTTP.TrySetSCServerActive(false);
  // Before Resume: the responder and the serial reader wait for the queue too.
  fImpl->Disc.Stop();
  fImpl->Serial.Stop();
  fImpl->Sink.Resume();
}

void TDisplayServers::SetSerialSink(TPayloadProc onSerial) {
  fImpl->OnSerial = std::move(onSerial);
}

bool TDisplayServers::SerialRunning() const {
  return fImpl->Serial.Running();
}

namespace {

// Keeps the last message of a start for the connection summary of the settings page.
class TRecordingTee : public TMessageBoxService {
 public:
  explicit TRecordingTee(TMessageBoxService& out) : fOut(out) {}
  void ShowErrorMessage(const std::string& text) override {
    Last = text;
    fOut.ShowErrorMessage(text);
  }
  std::string Last;

 private:
  TMessageBoxService& fOut;
};

}  // namespace

bool TDisplayServers::Restart(const TDisplaySettings& settings, TMessageBoxService& messages) {
  TRecordingTee tee(messages);
  fStartedPort = settings.TD_ServerPort;
  fLastFailure.clear();
  bool ok = StartConfigured(settings, tee);
  fLastFailure = tee.Last;
  return ok;
}

TTDServerMode TDisplayServers::RunningMode() const {
  if (UdpActive()) return tdsmUDP;
  if (TcpActive()) return tdsmTCP;
  if (HttpActive()) return tdsmHTTP;
  return tdsmUnknown;
}

bool TDisplayServers::StartConfigured(const TDisplaySettings& settings,
                                      TMessageBoxService& messages) {
  TImpl& d = *fImpl;
  StopAll();
  d.SerialPort = settings.Pole.Serial.Port;
  d.Serial.Start(settings.Pole.Serial);  // beside the network server, whatever becomes of it
  if (!IsValidPort(settings.TD_ServerPort)) {
    messages.ShowErrorMessage(
        FillTemplate(TavTr("TDisplayServers", "Nelze aktivovat server na portu %1"),
                     {std::to_string(settings.TD_ServerPort)}));
    return false;
  }
  switch (settings.TD_ServerMode) {
    case tdsmUDP:
      d.UDP.SetPortInt(settings.TD_ServerPort);
      d.UDP.ClearLastError();
      if (d.UDP.TrySetActive(true)) {
        d.Disc.ServerModeReturned = slmUDP;
        d.Disc.ServerPortReturned = d.UDP.PortInt();
        d.Disc.Start();
        return true;
      }
      messages.ShowErrorMessage(
          FillTemplate(TavTr("TDisplayServers", "Nelze aktivovat UDP server na portu %1%2"),
                       {d.UDP.PortStr(),
                        StartFailureReason(d.UDP.LastSystemError(), d.UDP.LastSystemErrorText())}));
      return false;
    case tdsmTCP:
      d.TCP.SetPortInt(settings.TD_ServerPort);
      d.TCP.SetIdleEvictionCap(settings.TcpMaxConnections);
      d.TCP.ClearLastError();
      if (d.TCP.TrySetActive(true)) {
        d.Disc.ServerModeReturned = slmTCP;
        d.Disc.ServerPortReturned = d.TCP.PortInt();
        d.Disc.Start();
        return true;
      }
      messages.ShowErrorMessage(
          FillTemplate(TavTr("TDisplayServers", "Nelze aktivovat TCP server na portu %1%2"),
                       {d.TCP.PortStr(),
                        StartFailureReason(d.TCP.LastSystemError(), d.TCP.LastSystemErrorText())}));
      return false;
    case tdsmHTTP: {
      d.HTTP.SetSecuredTextKey(settings.SecuredTextKey);
      d.HTTP.SCTlsCiphers = settings.TlsCiphersModern ? sscTLS12ECDHEAEAD : sscDefault;
      d.HTTP.SCProcessAuthTokenHash(BearerTokenText(settings.TD_DataSecurityCode), alvmClearAndSet);
      d.HTTP.SetSCServerListenPort(settings.TD_ServerPort);
      std::error_code ec;
      if (!std::filesystem::exists(fSecurityFile, ec)) {
        messages.ShowErrorMessage(FillTemplate(
            TavTr("TDisplayServers", "Nelze aktivovat HTTP server, chybí %1"), {fSecurityFile}));
        return false;
      }
      // A file that exists but cannot be read would only make every handshake fail.
      std::ifstream probe(fSecurityFile, std::ios::binary);
      const int err = probe ? (probe.peek(), probe.bad() ? errno : 0) : errno;
      if (err != 0 || std::filesystem::is_directory(fSecurityFile, ec)) {
        messages.ShowErrorMessage(FillTemplate(
            TavTr("TDisplayServers", "Nelze aktivovat HTTP server, nelze přečíst %1: %2"),
            {fSecurityFile, err != 0 ? std::strerror(err) : "it is a folder"}));
        return false;
      }
      d.HTTP.ClearLastError();
      std::string httpError;
      if (d.HTTP.SetSCServerActiveEx(true, false, httpError)) {
        d.Disc.ServerModeReturned = slmHTTP;
        d.Disc.ServerPortReturned = d.HTTP.SCServerListenPort();
        d.Disc.Start();
        return true;
      }
      messages.ShowErrorMessage(FillTemplate(
          TavTr("TDisplayServers", "Nelze aktivovat HTTP server na portu %1%2"),
          {std::to_string(d.HTTP.SCServerListenPort()),
           d.HTTP.LastSystemError() != 0
               ? StartFailureReason(d.HTTP.LastSystemError(), d.HTTP.LastSystemErrorText())
               : StartFailureReason(-1, httpError)}));
      return false;
    }
    default:
      messages.ShowErrorMessage(TavTr("TDisplayServers", "Není nastaven typ serveru (TCP/UDP)"));
      return false;
  }
}

bool TDisplayServers::UdpActive() const {
  return fImpl->UDP.Active();
}
bool TDisplayServers::TcpActive() const {
  return fImpl->TCP.Active();
}
bool TDisplayServers::HttpActive() const {
  return fImpl->HTTP.SCServerActive();
}
bool TDisplayServers::DiscoveryActive() const {
  return fImpl->Disc.Active();
}
