#pragma once
// The display's four network components (UDP, TCP and HTTP servers on the display port and
// the discovery responder), their wiring to the payload decoder and the (re)start of the
// configured server.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/message_box.h"
#include "app/payload_sink.h"
#include "app/settings/display_settings.h"

inline constexpr const char* kHttpEndPoint = "tavrodisplay\\v2\\";
inline constexpr int kUdpReceiveBufferSize = 66760;
inline constexpr int kHttpMaxConnections = 10;

// What the window's HTTP handler answers for a request that passed the server's checks.
enum class THttpPayloadCheck { hpcEmpty204, hpcBadRequest400, hpcAccept };
// Content-Length 0 -> 204; the Content-Type header's media type (charset parameter taken
// out, other parameters kept) must be "application/xml" and its charset "utf-8" (both
// without regard to case), else 400; otherwise accept. contentLength -1 = header missing.
THttpPayloadCheck CheckHttpPayload(int64_t contentLength, std::string_view contentTypeHeader);
// What follows a start failure's message: ": " and why, in words for the person setting the
// display up (a port in use, no permission), else the system's or library's text; empty when
// nothing is known (systemError 0). systemError -1: only the text is known.
std::string StartFailureReason(int systemError, const std::string& text);

class TDisplayServers {
 public:
  // Runs on the user-interface thread with one payload.
  using TPayloadProc = std::function<void(std::string_view payload)>;

  // Creates and wires the components on a network loop of their own. Payloads go to `sink`
  // on that loop; UDP does not wait for them to be shown, a TCP connection and an HTTP request
  // do. `securityFile` is the HTTP server's security file (SettingsDir + kSecurityFileName in
  // the program).
  TDisplayServers(TPayloadSink& sink, std::string securityFile,
                  uint16_t discoveryPort = kDiscoveryPort);
  ~TDisplayServers();  // stops everything first
  TDisplayServers(const TDisplayServers&) = delete;
  TDisplayServers& operator=(const TDisplayServers&) = delete;

  // Stops every component and starts the one of the settings' mode on their port; failures
  // go to `messages` with the display's texts. True when a server runs afterwards.
  bool Restart(const TDisplaySettings& settings, TMessageBoxService& messages);
  void StopAll();
  // The mode of the running server (tdsmUnknown when none runs), its port, and the message
  // of the last start that failed (empty after a successful one).
  TTDServerMode RunningMode() const;
  uint16_t RunningPort() const { return RunningMode() == tdsmUnknown ? 0 : fStartedPort; }
  const std::string& LastFailure() const { return fLastFailure; }
  // Where reads of the serial port go (user-interface thread); the port runs beside the
  // network server whenever the settings name one.
  void SetSerialSink(TPayloadProc onSerial);
  bool SerialRunning() const;

  bool UdpActive() const;
  bool TcpActive() const;
  bool HttpActive() const;
  bool DiscoveryActive() const;
  const std::string& SecurityFile() const { return fSecurityFile; }

  struct TImpl;

 private:
  bool StartConfigured(const TDisplaySettings& settings, TMessageBoxService& messages);

  std::string fSecurityFile;
  std::unique_ptr<TImpl> fImpl;
  uint16_t fStartedPort = 0;
  std::string fLastFailure;
};
