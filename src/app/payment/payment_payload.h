#pragma once
// The text a payment QR code carries: Czech "QR Platba" (SPAYD 1.0) or the European EPC
// SEPA credit transfer (version 002, UTF-8). A payload beyond a format's limits is refused
// instead of becoming a code a bank app rejects.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/payment/payment_settings.h"

inline constexpr size_t kSpaydMaxMessageChars = 60;
inline constexpr size_t kSpaydMaxAmountChars = 10;  // "9999999.99"
inline constexpr size_t kSpaydMaxVariableSymbolDigits = 10;
inline constexpr size_t kEpcMaxBytes = 331;
inline constexpr size_t kEpcMaxTextChars = 140;
inline constexpr int64_t kEpcMaxAmountCents = 99999999999;  // EUR 999999999.99

struct TPaymentPayload {
  std::string Text;   // the payload; empty when refused
  std::string Error;  // why it was refused
  bool Ok() const { return Error.empty(); }
};

// Cents as "1234.50": "." and two decimals.
std::string PaymentAmountText(int64_t cents);
// The digits of a receipt number when there are 1 to 10 of them, else empty.
std::string ReceiptVariableSymbol(std::string_view receiptId);
// The message template with "{receipt}" replaced.
std::string ExpandPaymentMessage(std::string_view pattern, std::string_view receiptId);
// A SPAYD message: diacritics removed, upper case, the QR alphanumeric set (other characters
// become blanks, runs of blanks one), '*' and '%' percent-encoded, at most 60 characters.
std::string SpaydMessageValue(std::string_view text);

TPaymentPayload BuildSpaydPayload(const TPaymentSettings& s, int64_t cents,
                                  std::string_view receiptId);
TPaymentPayload BuildEpcPayload(const TPaymentSettings& s, int64_t cents,
                                std::string_view receiptId);
// The one of the settings' format; a refusal is logged (the code is then not shown).
TPaymentPayload BuildPaymentPayload(const TPaymentSettings& s, int64_t cents,
                                    std::string_view receiptId);

// What the customer reads under the code: "1 234,50 Kč" (no-break spaces).
std::string PaymentAmountDisplayText(int64_t cents, std::string_view currency);
// "QR Platba" / "EPC QR".
std::string PaymentCaption(TPaymentQrFormat f);
