#pragma once
// The display's persisted settings, as the window holds them. Defaults are the values a
// fresh window has before the settings file is read (colour preset 1).
#include <cstdint>
#include <string>

#include "app/payment/payment_settings.h"
#include "app/pole/pole_settings.h"
#include "infra/secure/secured_text.h"  // kDefaultSecuredTextKey
#include "infra/tavro_protocol.h"

// Server mode of the display port.
enum TTDServerMode : uint8_t { tdsmUnknown = 0, tdsmUDP = 1, tdsmTCP = 2, tdsmHTTP = 3 };

using TAlphaColor = uint32_t;  // ARGB, alpha in the top byte

struct TDisplayColors {
  TAlphaColor DisplayFillColor = 0xFFFFA500;
  TAlphaColor DisplayTextColor = 0xFF202020;
  TAlphaColor DisplayTextGlowColor = 0xFFF5FFFA;
  TAlphaColor ItemsFillColor = 0xFFF0F0F0;
  TAlphaColor ItemsFontColor = 0xFF202020;
  TAlphaColor ItemsFontGlowColor = 0xFFF5FFFA;
  bool operator==(const TDisplayColors&) const = default;
};

inline constexpr double kDefaultDisplayHeight = 129.0;
inline constexpr int kDefaultMultiLinesCount = 15;
inline constexpr int kMinMultiLinesCount = 6;
inline constexpr int kMaxMultiLinesCount = 50;
// Service codes every document may carry besides the configured one; a setting, since they
// are built-in passwords (empty disables them).
inline constexpr const char* kDefaultServiceCodes = "417-263,417-268";
// TCP connections held at once before the longest-idle one makes room for a new one; each
// costs a thread and a few descriptors. A shop has a handful of registers.
inline constexpr int kDefaultTcpMaxConnections = 1000;
inline constexpr int kMinTcpMaxConnections = 2;
inline constexpr int kMaxTcpMaxConnections = 10000;

inline constexpr const char* kDefaultCurrencySymbol = "Kč";

struct TDisplaySettings {
  TTDServerMode TD_ServerMode = tdsmUDP;
  uint16_t TD_ServerPort = kDefaultServerPort;
  std::string TD_DataSecurityCode;  // access code "123-456" or empty
  std::string TD_TitlePageUrl;      // media address, empty = built-in title page
  bool AlwaysOnTop = false;
  bool WinShowTitleBar = false;
  double DisplayHeight = kDefaultDisplayHeight;   // int_display_height
  int MultiLinesCount = kDefaultMultiLinesCount;  // 6..50
  bool DisplayTavroDemo = true;
  TDisplayColors Colors;
  std::string ServiceCodes = kDefaultServiceCodes;  // comma-separated
  int TcpMaxConnections = kDefaultTcpMaxConnections;
  uint32_t SecuredTextKey = kDefaultSecuredTextKey;
  // [Settings] TlsCiphers=modern: TLS 1.2 only with ECDHE and AEAD suites (plus TLS 1.3);
  // "compatible" (default) also lets old registers in with CBC and RSA key exchange.
  bool TlsCiphersModern = false;
  // Screen and kiosk: Screen= a screen's name or 1-based number (empty = the saved placement
  // decides), FullScreen=, KeepScreenOn= (ask the desktop not to blank the screen).
  std::string Screen;
  bool FullScreen = false;
  bool KeepScreenOn = true;
  // Sale view ([Settings] SaleView=text|rich): rich draws a data-mode document's items and
  // receipt; text keeps the item lines. CurrencySymbol= follows every amount it shows.
  bool SaleViewRich = false;
  std::string CurrencySymbol = kDefaultCurrencySymbol;
  // [Settings] Language=cs|en|de|sk|pl: the texts of the window, its pages and the customer
  // band's fixed texts (read at start; a change takes effect after a restart).
  std::string Language = "cs";
  // Serial port and pole-display command sets ([Serial], [Settings] PoleEmulation).
  TPoleSettings Pole;
  // Payment QR code ([Payment]); read from the file only, never written back.
  TPaymentSettings Payment;
  // UDP port of the discovery responder; not stored (tests move it off the fixed port).
  uint16_t DiscoveryPort = kDiscoveryPort;
};
