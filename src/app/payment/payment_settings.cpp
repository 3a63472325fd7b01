/*
 * Reads the [Payment] ini section into settings, checks them, and logs the outcome.
 * ReadPaymentSettings parses each key into a fresh TPaymentSettings, adds every problem
 * PaymentSettingsProblems finds, and, if any problem is found, sets the format to none before
 * moving the result into the caller's settings. LoadPaymentSettings wraps that read: it sends each
 * problem to the log and stderr, and logs the account's last four characters when the account
 * changes. PaymentCurrency and PaymentSummaryText only derive display values from settings already
 * read.
 */
#include "app/payment/payment_settings.h"

#include "app/payment/iban.h"
#include "infra/files/app_paths.h"
#include "infra/ini/ini_file.h"
#include "infra/log/app_log.h"
#include "infra/log/log_stderr.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"
#include "infra/text/translation.h"

namespace {

constexpr const char* kPayment = "Payment";

// Accepts 8 or 11 characters: the first six must be letters and the rest letters or digits, so
// "DEUTDEFF" passes. Only upper-case letters count, which is why ReadPaymentSettings passes the
// BIC through StripBlanks first.
bool IsBicText(std::string_view bic) {
  if (bic.size() != 8 && bic.size() != 11) return false;
  for (size_t i = 0; i < bic.size(); ++i) {
    const char c = bic[i];
    const bool letter = c >= 'A' && c <= 'Z';
    const bool digit = c >= '0' && c <= '9';
    if (i < 6 ? !letter : !(letter || digit)) return false;
  }
  return true;
}

// Tabs, CR and LF are below 32 and count as control characters. The unsigned cast keeps UTF-8
// bytes of 128 and above from looking negative, so accented letters pass.
bool HasControlChar(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32) return true;
  return false;
}

std::string StripBlanks(std::string_view text) {
  return NormaliseIban(text);  // blanks out, upper case: the same rule for account and BIC
}

}  // namespace

std::string_view PaymentQrFormatName(TPaymentQrFormat f) {
  switch (f) {
    case pqfSpayd:
      return "spayd";
    case pqfEpc:
      return "epc";
    default:
      return "none";
  }
}

// With EPC the currency is always EUR, whatever CurrencyCode holds. For SPAYD an empty
// CurrencyCode means CZK.
std::string PaymentCurrency(const TPaymentSettings& s) {
  if (s.QrFormat == pqfEpc) return "EUR";
  return s.CurrencyCode.empty() ? "CZK" : s.CurrencyCode;
}

std::vector<std::string> PaymentSettingsProblems(const TPaymentSettings& s) {
  std::vector<std::string> out;
  // With the format off nothing is checked, so an invalid account stored next to QrFormat=none
  // raises no problem.
  if (s.QrFormat == pqfNone) return out;
  if (std::string p = IbanProblem(s.Account); !p.empty()) out.push_back("[Payment] Account: " + p);
  // The BIC is optional, so an empty one is not a problem.
  if (!s.Bic.empty() && !IsBicText(s.Bic))
    out.push_back("[Payment] Bic=" + s.Bic + ": a BIC has 8 or 11 letters and digits");
  if (!s.CurrencyCode.empty()) {
    // Starts as true only for three characters and stays true only while every character is A to
    // Z. "czk" would fail here, but ReadPaymentSettings has already upper-cased it.
    bool letters = s.CurrencyCode.size() == 3;
    for (char c : s.CurrencyCode) letters = letters && c >= 'A' && c <= 'Z';
    if (!letters)
      out.push_back("[Payment] CurrencyCode=" + s.CurrencyCode +
                    ": an ISO 4217 code has three letters (CZK, EUR)");
    else if (s.QrFormat == pqfEpc && s.CurrencyCode != "EUR")
      out.push_back("[Payment] CurrencyCode=" + s.CurrencyCode +
                    ": the EPC code pays in EUR only (leave CurrencyCode empty)");
  }
  if (s.QrFormat == pqfEpc) {
    if (s.Recipient.empty())
      out.push_back("[Payment] Recipient: the EPC code needs the account holder's name");
    else if (Utf8ToUtf16(s.Recipient).size() > kEpcMaxRecipientChars)
      out.push_back("[Payment] Recipient: at most " + std::to_string(kEpcMaxRecipientChars) +
                    " characters for the EPC code");
  }
  // Checked for every format, because the Message template and Recipient end up in the payload
  // text.
  if (!IsValidUtf8(s.Recipient) || HasControlChar(s.Recipient))
    out.push_back("[Payment] Recipient: not a plain one-line text");
  if (!IsValidUtf8(s.Message) || HasControlChar(s.Message))
    out.push_back("[Payment] Message: not a plain one-line text");
  return out;
}

std::vector<std::string> ReadPaymentSettings(TMemIniFileRQ& ini, TPaymentSettings& s) {
  std::vector<std::string> problems;
  // A fresh object, so a key missing from the ini returns to its default instead of keeping the
  // old value. The caller's `s` is not touched until the end.
  TPaymentSettings r;
  const std::string format = std::string(TrimControl(ini.ReadString(kPayment, "QrFormat", "")));
  // Matching ignores case. An unknown format leaves r.QrFormat at its default of none and records
  // a problem.
  if (format.empty() || AsciiIEquals(format, "none"))
    r.QrFormat = pqfNone;
  else if (AsciiIEquals(format, "spayd"))
    r.QrFormat = pqfSpayd;
  else if (AsciiIEquals(format, "epc"))
    r.QrFormat = pqfEpc;
  else
    problems.push_back("[Payment] QrFormat=" + format + ": not a format (none, spayd or epc)");
  r.Account = NormaliseIban(ini.ReadString(kPayment, "Account", ""));
  r.Bic = StripBlanks(ini.ReadString(kPayment, "Bic", ""));
  r.Recipient = std::string(TrimControl(ini.ReadString(kPayment, "Recipient", "")));
  r.CurrencyCode = AsciiUpper(TrimControl(ini.ReadString(kPayment, "CurrencyCode", "")));
  r.Message = std::string(TrimControl(ini.ReadString(kPayment, "Message", "")));
  const std::string vs = std::string(TrimControl(ini.ReadString(kPayment, "VariableSymbol", "")));
  // An empty VariableSymbol means the receipt number is used.
  if (vs.empty() || AsciiIEquals(vs, "receipt"))
    r.VariableSymbol = vssReceipt;
  else if (AsciiIEquals(vs, "none"))
    r.VariableSymbol = vssNone;
  else
    problems.push_back("[Payment] VariableSymbol=" + vs + ": not a choice (receipt or none)");
  for (std::string& p : PaymentSettingsProblems(r)) problems.push_back(std::move(p));
  // Any single problem, even one only in VariableSymbol, switches the code off.
  if (!problems.empty()) {
    problems.push_back("[Payment]: no payment QR code is shown until this is corrected");
    r.QrFormat = pqfNone;
  }
  // Assigned even when there are problems, so the account and texts are kept while the format is
  // none.
  s = std::move(r);
  return problems;
}

void LogPaymentAccountChange(std::string_view oldAccount, std::string_view newAccount) {
  auto last = [](std::string_view a) {
    return a.empty() ? std::string("(none)") : "..." + IbanLastFour(a);
  };
  AppLog(nullptr, 0,
         "[Payment] Account changed from " + last(oldAccount) + " to " + last(newAccount));
}

void LoadPaymentSettings(TMemIniFileRQ& ini, TPaymentSettings& s) {
  // Saved before ReadPaymentSettings overwrites `s`, so that the old and new accounts can be
  // compared.
  const std::string oldAccount = s.Account;
  for (const std::string& p : ReadPaymentSettings(ini, s)) {
    AppLog(nullptr, 0, p);
    WriteStderrLine(AppExeBaseName(), p);
  }
  // A first account logs the format together with the last four characters. Clearing the account
  // goes through LogPaymentAccountChange, which shows "(none)" for the empty side.
  if (oldAccount.empty() && !s.Account.empty())
    AppLog(nullptr, 0,
           "[Payment] " + std::string(PaymentQrFormatName(s.QrFormat)) + " code to account ..." +
               IbanLastFour(s.Account));
  else if (s.Account != oldAccount)
    LogPaymentAccountChange(oldAccount, s.Account);
}

std::string PaymentSummaryText(const TPaymentSettings& s) {
  switch (s.QrFormat) {
    case pqfSpayd:
      // Only a masked account is shown, because the settings page is visible on the customer
      // screen.
      return FillTemplate(TavTr("TSettingsPage", "QR Platba (SPAYD), účet %1"),
                          {MaskedIban(s.Account)});
    case pqfEpc:
      return FillTemplate(TavTr("TSettingsPage", "EPC QR (SEPA), účet %1"),
                          {MaskedIban(s.Account)});
    default:
      return TavTr("TSettingsPage", "vypnuto");
  }
}
