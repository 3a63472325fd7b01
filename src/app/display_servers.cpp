#include "app/display_servers.h"

#include <filesystem>

#include "infra/app_log.h"
#include "infra/code_page.h"
#include "infra/ui_dispatcher.h"

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

}  // namespace

void SplitContentType(std::string_view header, std::string& mediaType, std::string& charset) {
  mediaType.clear();
  charset.clear();
  size_t start = 0;
  bool first = true;
  while (start <= header.size()) {
    size_t end = header.find(';', start);
    if (end == std::string_view::npos) end = header.size();
    std::string_view part = Trim(header.substr(start, end - start));
    start = end + 1;
    if (!first) {
      size_t eq = part.find('=');
      if (eq != std::string_view::npos && AsciiIEquals(Trim(part.substr(0, eq)), "charset")) {
        std::string_view value = Trim(part.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
          value = value.substr(1, value.size() - 2);
        charset = std::string(value);
        continue;
      }
      if (part.empty()) continue;
      mediaType += "; ";
    }
    mediaType += part;
    first = false;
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

// Filled in as the network components land.
struct TDisplayServers::TImpl {
  TUiDispatcher& Dispatcher;
  TPayloadProc OnPayload;
  uint16_t DiscoveryPort;
};

TDisplayServers::TDisplayServers(TUiDispatcher& dispatcher, TPayloadProc onPayload,
                                 std::string securityFile, uint16_t discoveryPort)
    : fSecurityFile(std::move(securityFile)),
      fImpl(new TImpl{dispatcher, std::move(onPayload), discoveryPort}) {}

TDisplayServers::~TDisplayServers() {
  StopAll();
}

void TDisplayServers::StopAll() {}

bool TDisplayServers::Restart(const TDisplaySettings& settings, TMessageBoxService& messages) {
  StopAll();
  if (settings.TD_ServerPort < 1) {
    messages.ShowErrorMessage("Nelze aktivovat server na portu " +
                              std::to_string(settings.TD_ServerPort));
    return false;
  }
  return false;
}

bool TDisplayServers::UdpActive() const {
  return false;
}
bool TDisplayServers::TcpActive() const {
  return false;
}
bool TDisplayServers::HttpActive() const {
  return false;
}
bool TDisplayServers::DiscoveryActive() const {
  return false;
}
