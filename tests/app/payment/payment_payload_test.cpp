// The payment QR payloads, against the published examples of both formats and their limits.
#include "app/payment/payment_payload.h"
#include "app/sale/sale_format.h"

#include <gtest/gtest.h>

namespace {

// Base SPAYD settings hold only the format and account, so each test sets just the fields it
// checks. An empty currency code then yields CC:CZK.
TPaymentSettings Spayd() {
  TPaymentSettings s;
  s.QrFormat = pqfSpayd;
  s.Account = "CZ5855000000001265098001";
  return s;
}

// Base EPC settings hold an account, BIC and recipient. The EPC rows override recipient, BIC and
// message.
TPaymentSettings Epc() {
  TPaymentSettings s;
  s.QrFormat = pqfEpc;
  s.Account = "BE72000000001616";
  s.Bic = "BPOTBEB1";
  s.Recipient = "Red Cross of Belgium";
  return s;
}

TEST(PaymentPayload, SpaydMatchesTheFormatsOwnExample) {
  // The format's documentation: amount 480.50 CZK, a message and a variable symbol.
  TPaymentSettings s = Spayd();
  s.Message = "Platba za elektrinu";
  // 48050 cents gives AM:480.50. The message is upper-cased in the payload, and the receipt
  // becomes X-VS.
  const TPaymentPayload p = BuildSpaydPayload(s, 48050, "1234567890");
  ASSERT_TRUE(p.Ok()) << p.Error;
  EXPECT_EQ(p.Text,
            "SPD*1.0*ACC:CZ5855000000001265098001*AM:480.50*CC:CZK*MSG:PLATBA ZA "
            "ELEKTRINU*X-VS:1234567890");
}

struct TSpaydCase {
  const char* Name;
  int64_t Cents;
  const char* Receipt;
  const char* Message;
  const char* Bic;
  const char* Currency;
  const char* Expected;  // nullptr: refused
};

class SpaydPayload : public ::testing::TestWithParam<TSpaydCase> {};

TEST_P(SpaydPayload, Builds) {
  const TSpaydCase& c = GetParam();
  TPaymentSettings s = Spayd();
  s.Message = c.Message;
  s.Bic = c.Bic;
  s.CurrencyCode = c.Currency;
  const TPaymentPayload p = BuildSpaydPayload(s, c.Cents, c.Receipt);
  // A refusal must also leave Text empty, not a partial payload.
  if (!c.Expected) {
    EXPECT_FALSE(p.Ok());
    EXPECT_EQ(p.Text, "");
    return;
  }
  ASSERT_TRUE(p.Ok()) << p.Error;
  EXPECT_EQ(p.Text, c.Expected);
}

// Amounts: 999999999 cents prints 9999999.99, ten characters, the largest accepted; zero and
// negative amounts are refused. The '%' sign becomes %25. {receipt} in the message is replaced by
// the receipt. The receipt's digits alone form X-VS, so R-2024/77 gives 202477. A BIC is joined to
// the account with '+', and a given currency replaces CZK.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpaydPayload,
    ::testing::Values(
        TSpaydCase{"OneCent", 1, "", "", "", "",
                   "SPD*1.0*ACC:CZ5855000000001265098001*AM:0.01*CC:CZK"},
        TSpaydCase{"One", 100, "", "", "", "",
                   "SPD*1.0*ACC:CZ5855000000001265098001*AM:1.00*CC:CZK"},
        TSpaydCase{"HalfDecimal", 123450, "", "", "", "",
                   "SPD*1.0*ACC:CZ5855000000001265098001*AM:1234.50*CC:CZK"},
        TSpaydCase{"LargestOfTheField", 999999999, "", "", "", "",
                   "SPD*1.0*ACC:CZ5855000000001265098001*AM:9999999.99*CC:CZK"},
        // 11 characters: beyond the amount field's 10.
        TSpaydCase{"TooLarge", 9999999999, "", "", "", "", nullptr},
        TSpaydCase{"Nothing", 0, "", "", "", "", nullptr},
        TSpaydCase{"Negative", -500, "", "", "", "", nullptr},
        // '*' would end the field: percent-encoded. Czech letters lose their accents.
        TSpaydCase{"StarAndCzech", 100, "", "Účet *5 – žluťoučký kůň", "", "",
                   "SPD*1.0*ACC:CZ5855000000001265098001*AM:1.00*CC:CZK*MSG:UCET %2A5 "
                   "ZLUTOUCKY KUN"},
        TSpaydCase{"PercentSign", 100, "", "Sleva 10%", "", "",
                   "SPD*1.0*ACC:CZ5855000000001265098001*AM:1.00*CC:CZK*MSG:SLEVA 10%25"},
        TSpaydCase{"ReceiptInMessageAndSymbol", 2500, "0001234567", "Účtenka {receipt}", "", "",
                   "SPD*1.0*ACC:CZ5855000000001265098001*AM:25.00*CC:CZK*MSG:UCTENKA "
                   "0001234567*X-VS:0001234567"},
        // Ten digits fit the variable symbol, eleven do not (cut, it would name another
        // receipt).
        TSpaydCase{"TenDigitReceipt", 100, "1234567890", "", "", "",
                   "SPD*1.0*ACC:CZ5855000000001265098001*AM:1.00*CC:CZK*X-VS:1234567890"},
        TSpaydCase{"ElevenDigitReceipt", 100, "12345678901", "", "", "",
                   "SPD*1.0*ACC:CZ5855000000001265098001*AM:1.00*CC:CZK"},
        TSpaydCase{"ReceiptWithLetters", 100, "R-2024/77", "", "", "",
                   "SPD*1.0*ACC:CZ5855000000001265098001*AM:1.00*CC:CZK*X-VS:202477"},
        TSpaydCase{"BicAndCurrency", 100, "", "", "GIBACZPX", "EUR",
                   "SPD*1.0*ACC:CZ5855000000001265098001+GIBACZPX*AM:1.00*CC:EUR"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each star becomes %2A, so the escaped value runs past the limit and must be cut. The last two
// characters must hold no '%', or an escape would be left broken.
TEST(PaymentPayload, SpaydMessageStaysWithinSixtyCharacters) {
  // 70 letters with stars: cut at 60 without splitting an escape.
  std::string text;
  for (int i = 0; i < 10; ++i) text += "ABCDE*";
  const std::string v = SpaydMessageValue(text);
  EXPECT_LE(v.size(), kSpaydMaxMessageChars);
  EXPECT_EQ(v.substr(0, 16), "ABCDE%2AABCDE%2A");
  EXPECT_NE(v.back(), '%');
  EXPECT_NE(v.substr(v.size() - 2, 1), "%");
  // Runs of blanks and punctuation collapse to single spaces and are trimmed. Letters are reduced
  // to plain Latin ones, ß to S and Ø to O, and characters with no such form are dropped, so 日本
  // gives an empty value.
  EXPECT_EQ(SpaydMessageValue("  a\tb!!c  "), "A B C");
  EXPECT_EQ(SpaydMessageValue("Straße Ørsted"), "STRASE ORSTED");
  EXPECT_EQ(SpaydMessageValue("日本"), "");
}

TEST(PaymentPayload, EpcMatchesThePublishedExample) {
  TPaymentSettings s = Epc();
  s.Message = "Urgency fund";
  // The EPC lines are service tag, version, character set, SCT, BIC, name, account, and amount
  // with currency. Two empty lines for purpose and reference come before the text, and the rows
  // below show that trailing empty fields are left out when there is no text.
  const TPaymentPayload p = BuildEpcPayload(s, 100, "");
  ASSERT_TRUE(p.Ok()) << p.Error;
  EXPECT_EQ(p.Text,
            "BCD\n002\n1\nSCT\nBPOTBEB1\nRed Cross of Belgium\nBE72000000001616\nEUR1.00\n\n\n"
            "Urgency fund");
}

struct TEpcCase {
  const char* Name;
  int64_t Cents;
  const char* Recipient;
  const char* Bic;
  const char* Message;
  const char* Expected;  // nullptr: refused
};

class EpcPayload : public ::testing::TestWithParam<TEpcCase> {};

TEST_P(EpcPayload, Builds) {
  const TEpcCase& c = GetParam();
  TPaymentSettings s = Epc();
  s.Recipient = c.Recipient;
  s.Bic = c.Bic;
  s.Message = c.Message;
  // Every row passes the same receipt, which appears only where a message uses {receipt}.
  const TPaymentPayload p = BuildEpcPayload(s, c.Cents, "2024000123");
  if (!c.Expected) {
    EXPECT_FALSE(p.Ok());
    EXPECT_EQ(p.Text, "");
    return;
  }
  ASSERT_TRUE(p.Ok()) << p.Error;
  EXPECT_EQ(p.Text, c.Expected);
  EXPECT_LE(p.Text.size(), kEpcMaxBytes);
}

// Names of exactly 70 and 71 characters mark the recipient limit. They live at namespace scope
// because the table stores their c_str pointers, which must outlive the instantiation.
const std::string k70(70, 'N');
const std::string k71(71, 'N');
const std::string k70Expected = "BCD\n002\n1\nSCT\n\n" + k70 + "\nBE72000000001616\nEUR1.00";

// Unlike SPAYD, EPC keeps accented letters and '*' as typed. An amount of 99999999.99 is accepted
// and 100000000000 cents is refused. A missing BIC leaves its line empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, EpcPayload,
    ::testing::Values(
        TEpcCase{"OneCentNoBicNoText", 1, "Kavárna U Čápa", "", "",
                 "BCD\n002\n1\nSCT\n\nKavárna U Čápa\nBE72000000001616\nEUR0.01"},
        TEpcCase{"HalfDecimal", 123450, "Shop", "BPOTBEB1", "",
                 "BCD\n002\n1\nSCT\nBPOTBEB1\nShop\nBE72000000001616\nEUR1234.50"},
        TEpcCase{"LargeAmount", 9999999999, "Shop", "", "",
                 "BCD\n002\n1\nSCT\n\nShop\nBE72000000001616\nEUR99999999.99"},
        TEpcCase{"AboveTheFormatsMaximum", 100000000000, "Shop", "", "", nullptr},
        TEpcCase{"CzechLettersAndStarKept", 100, "Žluťoučký kůň s.r.o.", "", "Účtenka *{receipt}*",
                 "BCD\n002\n1\nSCT\n\nŽluťoučký kůň s.r.o.\nBE72000000001616\nEUR1.00\n\n\n"
                 "Účtenka *2024000123*"},
        TEpcCase{"SeventyCharacterName", 100, k70.c_str(), "", "", k70Expected.c_str()},
        TEpcCase{"TooLongRecipient", 100, k71.c_str(), "", "", nullptr},
        TEpcCase{"NoRecipient", 100, "", "", "", nullptr},
        TEpcCase{"Nothing", 0, "Shop", "", "", nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });

// 70 two-byte letters in the name and 140 in the text stay within the character limits, yet push
// the payload past kEpcMaxBytes. This checks the byte limit on its own, and the error must name
// 331.
TEST(PaymentPayload, EpcRefusesAPayloadBeyond331Bytes) {
  TPaymentSettings s = Epc();
  s.Recipient = "";
  for (int i = 0; i < 70; ++i) s.Recipient += "ž";  // 140 bytes
  s.Message = "";
  for (int i = 0; i < 140; ++i) s.Message += "č";  // 280 bytes
  const TPaymentPayload p = BuildEpcPayload(s, 100, "");
  EXPECT_FALSE(p.Ok());
  EXPECT_NE(p.Error.find("331"), std::string::npos) << p.Error;
  // A long plain text is cut at 140 characters and fits.
  s.Recipient = "Shop";
  s.Message = std::string(200, 'a');
  const TPaymentPayload q = BuildEpcPayload(s, 100, "");
  ASSERT_TRUE(q.Ok()) << q.Error;
  EXPECT_EQ(q.Text.substr(q.Text.rfind('\n') + 1), std::string(140, 'a'));
}

// Payload amounts always use a dot and two decimals. Display amounts follow the sale number style:
// in cs style they group with no-break spaces, use a decimal comma, and show Kč or € for CZK and
// EUR and the code otherwise.
TEST(PaymentPayload, AmountTexts) {
  EXPECT_EQ(PaymentAmountText(1), "0.01");
  EXPECT_EQ(PaymentAmountText(100), "1.00");
  EXPECT_EQ(PaymentAmountText(123450), "1234.50");
  EXPECT_EQ(PaymentAmountText(9999999999), "99999999.99");
  EXPECT_EQ(PaymentAmountDisplayText(123450, "CZK"), "1\u00A0234,50\u00A0Kč");
  EXPECT_EQ(PaymentAmountDisplayText(9999999999, "EUR"), "99\u00A0999\u00A0999,99\u00A0€");
  EXPECT_EQ(PaymentAmountDisplayText(1, "USD"), "0,01\u00A0USD");
  // In the display language's style, like the sale view's amounts.
  SetSaleNumberStyle("en");
  EXPECT_EQ(PaymentAmountDisplayText(-123450, "EUR"), "-1,234.50\u00A0€");
  SetSaleNumberStyle("de");
  EXPECT_EQ(PaymentAmountDisplayText(123450, "CZK"), "1.234,50\u00A0Kč");
  // The style is shared state set by a free function, so it is put back to cs for the tests that
  // follow.
  SetSaleNumberStyle("cs");
}

// With pqfNone the payload is refused. The same settings switched to pqfEpc succeed once a
// recipient is set, since EPC refuses a missing recipient.
TEST(PaymentPayload, UnconfiguredFormatIsRefused) {
  TPaymentSettings s = Spayd();
  s.QrFormat = pqfNone;
  EXPECT_FALSE(BuildPaymentPayload(s, 100, "").Ok());
  s.QrFormat = pqfEpc;
  s.Recipient = "Shop";
  EXPECT_TRUE(BuildPaymentPayload(s, 100, "").Ok());
}

}  // namespace
