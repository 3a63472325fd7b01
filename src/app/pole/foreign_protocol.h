#pragma once
// Payloads that belong to another protocol: an HTTPS client's TLS handshake or an HTTP request
// sent to the display port in UDP or TCP mode. Shown as pole text they would put random
// characters or "POST / HTTP/1.1" in front of the customer; they are logged instead.
#include <string>
#include <string_view>

#include "app/settings/display_settings.h"

enum class TForeignProtocol { fpNone, fpTls, fpHttp };

// fpTls: the first bytes are a TLS record header (content type 22, version 3.0 to 3.4).
// fpHttp: the payload starts with a complete request line, METHOD SP target SP HTTP/1.x CR LF.
// Everything else (also "GET 2 FOR 1") is fpNone.
TForeignProtocol DetectForeignProtocol(std::string_view payload);

// "looks like HTTPS; this display is in TCP mode (ServerMode=http selects HTTPS)" and the like.
std::string ForeignProtocolHint(TForeignProtocol protocol, TTDServerMode runningMode);
