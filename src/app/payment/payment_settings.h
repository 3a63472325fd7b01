#pragma once
// [Payment]: the shop's account and the kind of payment QR code the display draws for the
// amount still to pay. Off until an account is configured; set in the ini file only (anyone
// can tap the customer-facing screen, so the settings page shows it read-only).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TMemIniFileRQ;

enum TPaymentQrFormat : uint8_t { pqfNone, pqfSpayd, pqfEpc };
enum TVariableSymbolSource : uint8_t { vssReceipt, vssNone };

inline constexpr size_t kEpcMaxRecipientChars = 70;

struct TPaymentSettings {
  TPaymentQrFormat QrFormat = pqfNone;
  std::string Account;       // IBAN without blanks, upper case
  std::string Bic;           // optional, upper case
  std::string Recipient;     // the account holder's name (EPC needs it)
  std::string CurrencyCode;  // ISO 4217; empty = CZK for SPAYD (EPC is always EUR)
  std::string Message;       // template; "{receipt}" = the receipt number
  TVariableSymbolSource VariableSymbol = vssReceipt;
  bool operator==(const TPaymentSettings&) const = default;
};

// "none", "spayd", "epc".
std::string_view PaymentQrFormatName(TPaymentQrFormat f);
// The currency a code of these settings carries ("CZK", "EUR" ...).
std::string PaymentCurrency(const TPaymentSettings& s);

// Every problem of the values, one sentence each naming the key; empty when the code can be
// drawn (or none is asked for).
std::vector<std::string> PaymentSettingsProblems(const TPaymentSettings& s);

// Reads [Payment] into `s`. Texts that are not a value of the key (an unknown format, a
// mistyped account) are problems too. With any problem the code is switched off
// (QrFormat = none): a code to a wrong account is worse than none. Returns the problems.
std::vector<std::string> ReadPaymentSettings(TMemIniFileRQ& ini, TPaymentSettings& s);

// ReadPaymentSettings, then each problem to the log and stderr, and the account to the log
// when it differs from the one `s` held before (old and new last four characters only).
void LoadPaymentSettings(TMemIniFileRQ& ini, TPaymentSettings& s);
// Logs (level 3) that the account changed, with the last four characters of each.
void LogPaymentAccountChange(std::string_view oldAccount, std::string_view newAccount);

// The settings page's read-only line: format and masked account, or that it is off.
std::string PaymentSummaryText(const TPaymentSettings& s);
