// [Payment] in the settings file: read, checked, and shown masked.
#include "app/payment/payment_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/settings/settings_store.h"
#include "common/test_support.h"
#include "infra/ini/ini_file.h"

namespace {

// Each test gets a fresh temporary directory. SetUp fixes the file path before any Write.
class PaymentSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { file = (tmp.Path() / "TavroDisplay.ini").string(); }
  // Binary mode keeps the \r\n pairs exactly as written.
  void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  // UTF-8 with its byte order mark (without one the file is Windows-1250).
  std::vector<std::string> Read(const std::string& section, TPaymentSettings& s) {
    // The prefix makes the reader take the text as UTF-8, so the accented values compare exactly
    // as they appear in the test.
    Write("\xEF\xBB\xBF" + section);
    TMemIniFileRQ ini(file);
    // Returns the list of problems found. An empty list means the section was accepted.
    return ReadPaymentSettings(ini, s);
  }

  testsupport::TTempDir tmp{"tavro_payment_settings"};
  std::string file;
};

// Without a [Payment] section there are no problems, and every value stays at its default,
// including the CZK currency and the "vypnuto" summary.
TEST_F(PaymentSettingsTest, OffWithoutTheSection) {
  TPaymentSettings s;
  EXPECT_TRUE(Read("[Settings]\r\nServerPort=9110\r\n", s).empty());
  EXPECT_EQ(s, TPaymentSettings{});
  EXPECT_EQ(s.QrFormat, pqfNone);
  EXPECT_EQ(s.VariableSymbol, vssReceipt);
  EXPECT_EQ(PaymentCurrency(s), "CZK");
  EXPECT_EQ(PaymentSummaryText(s), "vypnuto");
}

// Account, Bic and CurrencyCode lose their spaces and are upper-cased, while Recipient and Message
// stay as written. The summary masks every group of the account except the last one.
TEST_F(PaymentSettingsTest, ValuesAreReadAndNormalised) {
  TPaymentSettings s;
  const auto problems = Read(
      "[Payment]\r\nQrFormat=SPAYD\r\nAccount= cz58 5500 0000 0012 6509 8001 \r\nBic=gibaczpx\r\n"
      "Recipient=Kavárna U Čápa\r\nCurrencyCode=czk\r\nMessage=Účtenka {receipt}\r\n"
      "VariableSymbol=None\r\n",
      s);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(s.QrFormat, pqfSpayd);
  EXPECT_EQ(s.Account, "CZ5855000000001265098001");
  EXPECT_EQ(s.Bic, "GIBACZPX");
  EXPECT_EQ(s.Recipient, "Kavárna U Čápa");
  EXPECT_EQ(s.CurrencyCode, "CZK");
  EXPECT_EQ(s.Message, "Účtenka {receipt}");
  EXPECT_EQ(s.VariableSymbol, vssNone);
  EXPECT_EQ(PaymentSummaryText(s), "QR Platba (SPAYD), účet •••• •••• •••• •••• •••• 8001");

  // The whole settings load carries it, and a save leaves the hand-written section alone.
  TDisplaySettings all;
  // The full settings load carries the same payment values, and a save followed by a reload keeps
  // them unchanged.
  LoadSettings(all, file);
  EXPECT_EQ(all.Payment, s);
  ASSERT_TRUE(SaveSettings(all, file));
  TDisplaySettings again;
  LoadSettings(again, file);
  EXPECT_EQ(again.Payment, s);
}

// ProblemPart must appear in the first problem reported for Section.
struct TBadCase {
  const char* Name;
  const char* Section;
  const char* ProblemPart;
};

class PaymentSettingsBad : public PaymentSettingsTest,
                           public ::testing::WithParamInterface<TBadCase> {};

// A bad section never leaves the code half working. The first problem names the faulty key, the
// last one says no code will be shown, and QrFormat is reset to pqfNone.
TEST_P(PaymentSettingsBad, SwitchesTheCodeOffWithAClearMessage) {
  TPaymentSettings s;
  const auto problems = Read(GetParam().Section, s);
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems.front().find(GetParam().ProblemPart), std::string::npos) << problems.front();
  EXPECT_NE(problems.back().find("no payment QR code"), std::string::npos);
  EXPECT_EQ(s.QrFormat, pqfNone);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaymentSettingsBad,
    ::testing::Values(
        TBadCase{"UnknownFormat", "[Payment]\nQrFormat=girocode\nAccount=BE72000000001616\n",
                 "QrFormat=girocode"},
        TBadCase{"NoAccount", "[Payment]\nQrFormat=spayd\n", "[Payment] Account: no account"},
        TBadCase{"MistypedAccount", "[Payment]\nQrFormat=spayd\nAccount=CZ5855000000001265098002\n",
                 "check digits"},
        TBadCase{"BadBic",
                 "[Payment]\nQrFormat=spayd\nAccount=CZ5855000000001265098001\nBic=GIBA\n",
                 "Bic=GIBA"},
        TBadCase{"BadCurrency",
                 "[Payment]\nQrFormat=spayd\nAccount=CZ5855000000001265098001\nCurrencyCode=Kč\n",
                 "ISO 4217"},
        TBadCase{"EpcInCrowns",
                 "[Payment]\nQrFormat=epc\nAccount=BE72000000001616\nRecipient=Shop\n"
                 "CurrencyCode=CZK\n",
                 "EUR only"},
        TBadCase{"EpcWithoutRecipient", "[Payment]\nQrFormat=epc\nAccount=BE72000000001616\n",
                 "holder's name"},
        TBadCase{"EpcRecipientTooLong",
                 "[Payment]\nQrFormat=epc\nAccount=BE72000000001616\nRecipient="
                 "Velmi dlouhé jméno příjemce platby, které se do kódu EPC rozhodně nevejde\n",
                 "at most 70"},
        TBadCase{"BadVariableSymbol",
                 "[Payment]\nQrFormat=spayd\nAccount=CZ5855000000001265098001\n"
                 "VariableSymbol=order\n",
                 "VariableSymbol=order"}),
    [](const auto& info) { return std::string(info.param.Name); });

// EPC accepts a missing CurrencyCode and pays in EUR. The spaces in the account are dropped before
// it is checked and masked.
TEST_F(PaymentSettingsTest, EpcNeedsNoCurrencyAndPaysInEuro) {
  TPaymentSettings s;
  EXPECT_TRUE(
      Read("[Payment]\nQrFormat=epc\nAccount=BE72 0000 0000 1616\nRecipient=Shop\n", s).empty());
  EXPECT_EQ(s.QrFormat, pqfEpc);
  EXPECT_EQ(PaymentCurrency(s), "EUR");
  EXPECT_EQ(PaymentSummaryText(s), "EPC QR (SEPA), účet •••• •••• •••• 1616");
}

}  // namespace
