/*
 * Builds the text of a payment QR code from the payment settings, an amount in cents and a receipt
 * number, in SPAYD or EPC form as QrFormat chooses. Both builders expand "{receipt}" in the
 * message and bring it within their format's character rules and length limits. Each returns
 * either Text or Error, and BuildPaymentPayload picks one and logs a failure. Amounts go from
 * integer cents to text without floating point, here and for the amount shown beside the code.
 */
#include "app/payment/payment_payload.h"

#include "app/sale/sale_format.h"

#include <iterator>

#include "infra/log/app_log.h"
#include "infra/text/code_page.h"
#include "infra/text/translation.h"

namespace {

// Base letters of U+00C0..U+017F (Latin-1 and Latin Extended-A), upper case; ' ' for the
// two signs in that range.
constexpr std::string_view kLatinBase =
    "AAAAAAACEEEEIIIIDNOOOOO OUUUUYTSAAAAAAACEEEEIIIIDNOOOOO OUUUUYTY"
    "AAAAAACCCCCCCCDDDDEEEEEEEEEEGGGGGGGGHHHHIIIIIIIIIIIIJJKKKLLLLLLL"
    "LLLNNNNNNNNNOOOOOOOORRRRRRSSSSSSSSTTTTTTUUUUUUUUUUUUWWYYYZZZZZZS";

// The QR alphanumeric set but '*' and '%', which a SPAYD value escapes.
bool IsSpaydPlain(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '$' || c == '+' ||
         c == '-' || c == '.' || c == '/' || c == ':';
}

std::string Utf8Prefix(std::string_view text, size_t maxChars) {
  std::u16string u = Utf8ToUtf16(text);
  // Length is counted in UTF-16 units. With a limit of 3 and a surrogate pair at units 3 and 4, n
  // drops to 2, so the pair is left out whole rather than halved.
  if (u.size() <= maxChars) return std::string(text);
  size_t n = maxChars;
  // Never split a surrogate pair.
  if (n > 0 && u[n - 1] >= 0xD800 && u[n - 1] <= 0xDBFF) --n;
  return Utf16ToUtf8(u.substr(0, n));
}

// Control characters of a one-line field become blanks.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return out;
}

}  // namespace

std::string PaymentAmountText(int64_t cents) {
  const bool negative = cents < 0;
  // Negating in uint64 works for the smallest int64 too. For example, 5 gives "0.05" and -1234
  // gives "-12.34".
  const uint64_t v = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string frac = std::to_string(v % 100);
  if (frac.size() < 2) frac.insert(0, "0");
  return (negative ? "-" : "") + std::to_string(v / 100) + "." + frac;
}

std::string ReceiptVariableSymbol(std::string_view receiptId) {
  std::string digits;
  // "R-17/003" keeps "17003". A receipt without digits gives empty, and then no symbol is written.
  for (char c : receiptId)
    if (c >= '0' && c <= '9') digits += c;
  // A longer number cut to ten digits would name another receipt: better none.
  if (digits.size() > kSpaydMaxVariableSymbolDigits) return {};
  return digits;
}

std::string ExpandPaymentMessage(std::string_view pattern, std::string_view receiptId) {
  static constexpr std::string_view kReceipt = "{receipt}";
  std::string out;
  size_t pos = 0;
  while (true) {
    // The search resumes in the pattern after each placeholder, so a receipt id that holds
    // "{receipt}" is not expanded again. "Bill {receipt}" with "42" gives "Bill 42"; an empty id
    // just removes the placeholder.
    const size_t at = pattern.find(kReceipt, pos);
    if (at == std::string_view::npos) break;
    out.append(pattern.substr(pos, at - pos));
    out.append(receiptId);
    pos = at + kReceipt.size();
  }
  out.append(pattern.substr(pos));
  return out;
}

std::string SpaydMessageValue(std::string_view text) {
  std::string plain;
  for (char16_t ch : Utf8ToUtf16(text)) {
    char c = ' ';
    // Each UTF-16 unit maps to one character. ASCII is upper-cased, units from U+00C0 to the
    // table's end go through kLatinBase, and everything else, surrogate halves included, becomes a
    // blank.
    if (ch < 0x80)
      c = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : static_cast<char>(ch);
    else if (ch >= 0xC0 && ch < 0xC0 + kLatinBase.size())
      c = kLatinBase[ch - 0xC0];
    if (c != '*' && c != '%' && !IsSpaydPlain(c)) c = ' ';
    // Leading blanks are dropped, and each run of blanks collapses to one.
    if (c == ' ' && (plain.empty() || plain.back() == ' ')) continue;
    plain += c;
  }
  while (!plain.empty() && plain.back() == ' ') plain.pop_back();
  std::string out;
  for (char c : plain) {
    const std::string piece = c == '*' ? "%2A" : c == '%' ? "%25" : std::string(1, c);
    // The limit counts escaped characters and never cuts an escape in half, so "BILL 42*" becomes
    // "BILL 42%2A". Because the cut can end on a blank, trailing blanks are trimmed again.
    if (out.size() + piece.size() > kSpaydMaxMessageChars) break;
    out += piece;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

TPaymentPayload BuildSpaydPayload(const TPaymentSettings& s, int64_t cents,
                                  std::string_view receiptId) {
  TPaymentPayload r;
  if (cents <= 0) {
    r.Error = "SPAYD: nothing to pay";
    return r;
  }
  const std::string amount = PaymentAmountText(cents);
  if (amount.size() > kSpaydMaxAmountChars) {
    r.Error = "SPAYD: amount " + amount + " is longer than the format's " +
              std::to_string(kSpaydMaxAmountChars) + " characters";
    return r;
  }
  const std::string currency = PaymentCurrency(s);
  // ACC: IBAN, "+BIC" when one is configured.
  std::string text = "SPD*1.0*ACC:" + s.Account;
  // ACC holds the account, with "+BIC" only when a BIC is set. MSG and X-VS are left out when
  // empty, giving for 12345 cents "SPD*1.0*ACC:…*AM:123.45*CC:…".
  if (!s.Bic.empty()) text += "+" + s.Bic;
  text += "*AM:" + amount + "*CC:" + currency;
  const std::string message = SpaydMessageValue(ExpandPaymentMessage(s.Message, receiptId));
  if (!message.empty()) text += "*MSG:" + message;
  if (s.VariableSymbol == vssReceipt) {
    const std::string vs = ReceiptVariableSymbol(receiptId);
    if (!vs.empty()) text += "*X-VS:" + vs;
  }
  r.Text = std::move(text);
  return r;
}

TPaymentPayload BuildEpcPayload(const TPaymentSettings& s, int64_t cents,
                                std::string_view receiptId) {
  TPaymentPayload r;
  if (cents <= 0) {
    r.Error = "EPC: nothing to pay";
    return r;
  }
  if (cents > kEpcMaxAmountCents) {
    r.Error = "EPC: amount " + PaymentAmountText(cents) + " is above EUR 999999999.99";
    return r;
  }
  const std::string name = OneLine(s.Recipient);
  // The name length is counted in UTF-16 units after control characters have become blanks. The
  // byte limit of the whole payload is checked later, after joining.
  if (name.empty() || Utf8ToUtf16(name).size() > kEpcMaxRecipientChars) {
    r.Error = "EPC: the recipient's name must have 1 to " + std::to_string(kEpcMaxRecipientChars) +
              " characters";
    return r;
  }
  const std::string text =
      Utf8Prefix(OneLine(ExpandPaymentMessage(s.Message, receiptId)), kEpcMaxTextChars);
  // Service tag, version, character set (1 = UTF-8), identification, BIC, name, IBAN, amount,
  // purpose, structured reference, unstructured text; trailing empty fields may be left off.
  std::string lines[] = {"BCD", "002", "1",       "SCT",
                         s.Bic, name,  s.Account, "EUR" + PaymentAmountText(cents),
                         "",    "",    text};
  // Only trailing empty fields are dropped. A missing BIC stays as an empty line, and without a
  // text the payload ends at the amount line, such as "EUR10.50" for 1050 cents.
  size_t count = std::size(lines);
  while (count > 0 && lines[count - 1].empty()) --count;
  std::string payload;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) payload += '\n';
    payload += lines[i];
  }
  if (payload.size() > kEpcMaxBytes) {
    r.Error = "EPC: the payload has " + std::to_string(payload.size()) + " bytes, at most " +
              std::to_string(kEpcMaxBytes) + " are allowed (shorten Message or Recipient)";
    return r;
  }
  r.Text = std::move(payload);
  return r;
}

TPaymentPayload BuildPaymentPayload(const TPaymentSettings& s, int64_t cents,
                                    std::string_view receiptId) {
  TPaymentPayload r;
  if (s.QrFormat == pqfSpayd)
    r = BuildSpaydPayload(s, cents, receiptId);
  else if (s.QrFormat == pqfEpc)
    r = BuildEpcPayload(s, cents, receiptId);
  else
    r.Error = "no payment QR format configured";
  // pqfNone also yields an Error, but it is not logged.
  if (!r.Ok() && s.QrFormat != pqfNone) AppLog(nullptr, 0, "Payment QR code not shown: " + r.Error);
  return r;
}

std::string PaymentAmountDisplayText(int64_t cents, std::string_view currency) {
  std::string symbol(currency);
  if (currency == "CZK") symbol = "Kč";
  if (currency == "EUR") symbol = "€";
  // Whole cents as text first: the amount must never pass through binary fractions.
  const bool negative = cents < 0;
  // For 123456 cents in "EUR", the digits "1234" and "56" go to FormatMoneyDigits, followed by a
  // no-break space and "€". Currency codes other than CZK and EUR are shown as given.
  const uint64_t v = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string frac = std::to_string(v % 100);
  if (frac.size() < 2) frac.insert(0, "0");
  // Grouping and separators of the display language, as the sale view writes amounts.
  return (negative ? "-" : "") + FormatMoneyDigits(std::to_string(v / 100), frac) +
         std::string(kNoBreakSpace) + symbol;
}

std::string PaymentCaption(TPaymentQrFormat f) {
  // Every format but EPC, pqfNone included, gets the translated caption.
  return f == pqfEpc ? "EPC QR" : TavTr("TPaymentQr", "QR Platba");
}
