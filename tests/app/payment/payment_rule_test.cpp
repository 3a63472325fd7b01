// When a document shows the payment QR code, and the controller's handling of it.
#include "app/payment/payment_rule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/display_controller.h"
#include "app/fake_display_view.h"
#include "app/fake_measurer.h"
#include "app/payment/payment_payload.h"
#include "app/received_payload.h"
#include "document/tavro_display_xml.h"

namespace {

struct TSaleItem {
  std::string Id, Name;
  double Amount = 0;
  TAccItemType Type = itPLU;
};

struct TSale {
  TTavroDisplayDataMode Mode = tddmDataMode;
  std::vector<TSaleItem> Items = {{"1", "Rohlík", 3.0, itPLU}, {"2024000123", "", 0, itJouID}};
  double BonSumaEx = 0;
  double PaySuma = 0;
  bool Dataset = false;
  bool SkipItemLines = false;
};

// Builds the document text the controller receives. Its access code "123-456" matches the
// fixture's TD_DataSecurityCode, so the controller applies the document unless a test changes that
// setting. Item rows are added after FillDisplayDocument, and the totals are set last, just before
// WriteDocument.
std::string SaleDocument(const TSale& sale) {
  TTavroDisplayXml doc;
  TDisplayDocumentContent c;
  c.AccessCode = "123-456";
  c.Mode = sale.Mode;
  c.DisplayLines = {"CELKEM", "K ÚHRADĚ"};
  if (sale.SkipItemLines) c.Options.Include(tddmSkipItemLines);
  FillDisplayDocument(doc, c);
  for (const TSaleItem& i : sale.Items) {
    auto item = std::make_unique<TTDCDspItem>();
    // An empty Id or Name and a zero Amount are left unset rather than written as empty values.
    // The sum row added in the facts test relies on this, since it has no Id.
    if (!i.Id.empty()) item->ItemID().SetValue(i.Id);
    if (!i.Name.empty()) item->ItemName().SetValue(i.Name);
    if (i.Amount != 0) item->ItemAmount().SetValue(i.Amount);
    item->AccItemType = i.Type;
    doc.DspItemList.Add(std::move(item));
  }
  doc.DspBonOut.bonsumaex = sale.BonSumaEx;
  doc.DspBonOut.fPaySuma = sale.PaySuma;
  doc.DspBonOut.fPayDataSet = sale.Dataset;
  return doc.WriteDocument();
}

// Goes through DecodeReceivedPayload, so these tests cover parsing as well as the rule. EXPECT_EQ
// does not stop the test, so on a wrong kind the facts are still returned and the checks that
// follow fail too.
TPaymentDocFacts FactsOf(const TSale& sale) {
  TReceivedPayload p = DecodeReceivedPayload(SaleDocument(sale));
  EXPECT_EQ(p.Kind, TReceivedPayload::rpkDocument);
  return p.Document.Payment;
}

TEST(PaymentFacts, ReadFromTheReceivedDocument) {
  TSale sale;
  sale.BonSumaEx = 1234.5;
  sale.PaySuma = 200;
  sale.Dataset = true;
  TPaymentDocFacts f = FactsOf(sale);
  EXPECT_TRUE(f.DataMode);
  EXPECT_TRUE(f.DatasetSet);
  EXPECT_FALSE(f.HasSumRow);
  EXPECT_EQ(f.ItemCount, 2u);
  EXPECT_EQ(f.ReceiptId, "2024000123");
  EXPECT_DOUBLE_EQ(f.BonSumaEx, 1234.5);
  EXPECT_DOUBLE_EQ(f.PaySuma, 200);

  // Second pass: tddmAll still counts as data mode, and an itSUM row turns HasSumRow on even
  // without the dataset flag.
  sale.Dataset = false;
  sale.Mode = tddmAll;
  sale.Items.push_back({"", "Mezisoučet", 3.0, itSUM});
  f = FactsOf(sale);
  EXPECT_TRUE(f.DataMode);
  EXPECT_FALSE(f.DatasetSet);
  EXPECT_TRUE(f.HasSumRow);

  sale.Mode = tddmMultiLine;
  EXPECT_FALSE(FactsOf(sale).DataMode);
  sale.Mode = tddmDataMode;
  sale.Items.clear();
  EXPECT_EQ(FactsOf(sale).ItemCount, 0u);
}

struct TRuleCase {
  const char* Name;
  TPaymentDocFacts Facts;
  TPaymentCodeAction Action;
  int64_t Cents;
};

// ReceiptId is fixed to "77" so that Decides can check the id is passed through whenever the
// action is pcaShow.
TPaymentDocFacts Facts(bool dataMode, size_t items, bool dataset, bool sumRow, double sum,
                       double paid, bool skip = false) {
  TPaymentDocFacts f;
  f.DataMode = dataMode;
  f.ItemCount = items;
  f.DatasetSet = dataset;
  f.HasSumRow = sumRow;
  f.BonSumaEx = sum;
  f.PaySuma = paid;
  f.SkipItemLines = skip;
  f.ReceiptId = "77";
  return f;
}

class PaymentRule : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(PaymentRule, Decides) {
  const TRuleCase& c = GetParam();
  const TPaymentDecision d = DecidePaymentCode(c.Facts);
  EXPECT_EQ(d.Action, c.Action);
  EXPECT_EQ(d.AmountCents, c.Cents);
  if (d.Action == pcaShow) {
    EXPECT_EQ(d.ReceiptId, "77");
  }
}

// The cents are BonSumaEx minus PaySuma, rounded to the cent: PartlyPaid gives 100 - 60.5 = 39.5,
// so 3950, and BelowHalfACent gives 0.004, so 0 cents and a clear. A show needs data mode, at
// least one item, and either the dataset flag or a sum row. HalfCentRoundsUp expects 101 even
// though 1.005 has no exact double form. A remainder of zero or less, or NaN, clears the code.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaymentRule,
    ::testing::Values(
        TRuleCase{"DatasetSignalsPayment", Facts(true, 3, true, false, 1234.5, 0), pcaShow, 123450},
        TRuleCase{"SumRowSignalsPayment", Facts(true, 3, false, true, 10, 0), pcaShow, 1000},
        // Still scanning: the sum changes with every item, no code yet.
        TRuleCase{"NoSignalYet", Facts(true, 3, false, false, 10, 0), pcaClear, 0},
        TRuleCase{"PartlyPaid", Facts(true, 3, true, false, 100, 60.5), pcaShow, 3950},
        // Rounded to the cent: 0.1 + 0.2 style sums and a half cent.
        TRuleCase{"RoundedToTheCent", Facts(true, 3, true, false, 0.3, 0.1), pcaShow, 20},
        TRuleCase{"HalfCentRoundsUp", Facts(true, 3, true, false, 1.005, 0), pcaShow, 101},
        TRuleCase{"OneCentLeft", Facts(true, 3, true, false, 10, 9.99), pcaShow, 1},
        TRuleCase{"BelowHalfACent", Facts(true, 3, true, false, 10, 9.996), pcaClear, 0},
        TRuleCase{"PaidExactly", Facts(true, 3, true, false, 10, 10), pcaClear, 0},
        TRuleCase{"Overpaid", Facts(true, 3, true, false, 10, 20), pcaClear, 0},
        TRuleCase{"NegativeReceipt", Facts(true, 3, true, false, -10, 0), pcaClear, 0},
        TRuleCase{"ItemListEmptied", Facts(true, 0, true, false, 10, 0), pcaClear, 0},
        TRuleCase{"DefaultOrMultiMode", Facts(false, 3, true, false, 10, 0), pcaClear, 0},
        TRuleCase{"SkipItemLinesKeeps", Facts(true, 0, false, false, 0, 0, true), pcaKeep, 0},
        TRuleCase{"NotANumber", Facts(true, 3, true, false, std::nan(""), 0), pcaClear, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// The view records the payment code calls; the item lines get the width beside the code.
class TPaymentView : public TFakeDisplayView {
 public:
  // Keeps only the last payload, caption and amount, and counts the calls, so a test can tell a
  // repeated document (no new call) from a changed one.
  void ShowPaymentCode(const std::string& payload, const std::string& caption,
                       const std::string& amountText) override {
    Payload = payload;
    Caption = caption;
    Amount = amountText;
    ++Shows;
  }
  // Emptying Payload is what makes ItemsBoxSize hand the full width back to the item lines.
  void ClearPaymentCode() override {
    Payload.clear();
    ++Clears;
  }
  // While a payload is held, the box is 300 narrower. The controller's refit to the space beside
  // the code shows up through this value.
  TBoxSize ItemsBoxSize() override {
    return {ItemsBox.Width - (Payload.empty() ? 0 : 300.0f), ItemsBox.Height};
  }
  std::string Payload, Caption, Amount;
  int Shows = 0, Clears = 0;
};

class PaymentController : public ::testing::Test {
 protected:
  // view, measurer and messages are declared before ctl, which takes them by reference. Members
  // are built in declaration order, so moving ctl above them would hand it unconstructed objects.
  // The message template's {receipt} gets filled with the receipt id.
  PaymentController() : measurer(20.0f, 45.0f, 40.0f), ctl(view, measurer, messages) {
    ctl.Settings().TD_DataSecurityCode = "123-456";
    TPaymentSettings& p = ctl.Settings().Payment;
    p.QrFormat = pqfSpayd;
    p.Account = "CZ5855000000001265098001";
    p.Message = "Uctenka {receipt}";
  }
  void Send(const TSale& s) { ctl.ProcessReceivedData(SaleDocument(s)); }
  // Dataset is set, so the rule shows a code whenever the sum minus the amount paid comes to at
  // least half a cent.
  static TSale Paying(double sum, double paid) {
    TSale s;
    s.BonSumaEx = sum;
    s.PaySuma = paid;
    s.Dataset = true;
    return s;
  }

  TPaymentView view;
  TLinearFakeMeasurer measurer;
  TRecordingMessageBox messages;
  TDisplayController ctl;
};

// A scanning sale has neither the dataset flag nor a sum row, so no code appears. FitTextLayout
// records the full-width font size before the code narrows the box.
TEST_F(PaymentController, ShowsThenClearsWhenPaid) {
  TSale scanning = Paying(45.9, 0);
  scanning.Dataset = false;
  Send(scanning);
  EXPECT_EQ(view.Shows, 0);
  EXPECT_FALSE(ctl.PaymentCodeShown());

  ctl.FitTextLayout();
  const float fullWidthFont = view.ItemsFontSize;
  Send(Paying(45.9, 0));
  // The amount has two decimals, the currency falls back to CZK, the message is upper-cased with
  // the receipt id filled in, and X-VS carries the receipt id.
  EXPECT_EQ(view.Payload,
            "SPD*1.0*ACC:CZ5855000000001265098001*AM:45.90*CC:CZK*MSG:UCTENKA "
            "2024000123*X-VS:2024000123");
  EXPECT_EQ(view.Caption, "QR Platba");
  EXPECT_EQ(view.Amount, "45,90\u00A0Kč");
  EXPECT_TRUE(ctl.PaymentCodeShown());
  // Refitted to the narrower box beside the code.
  EXPECT_LT(view.ItemsFontSize, fullWidthFont);
  EXPECT_FLOAT_EQ(view.ItemsPlace.X, (475 - ctl.ItemsActualFullLineWidth) / 2);

  // The same document again changes nothing; a partial payment changes the amount.
  Send(Paying(45.9, 0));
  // The same payload does not count as a new show. The paid amount of 20 changes it to 45.90 - 20
  // = 25.90.
  EXPECT_EQ(view.Shows, 1);
  Send(Paying(45.9, 20));
  EXPECT_EQ(view.Shows, 2);
  EXPECT_EQ(view.Amount, "25,90\u00A0Kč");

  // Pole text leaves the code; the paid receipt clears it and the lines get the width back.
  ctl.ProcessReceivedData("DEKUJEME");
  EXPECT_TRUE(ctl.PaymentCodeShown());
  // Paid exactly, so the code is cleared once and the item font returns to its full-width size.
  Send(Paying(45.9, 45.9));
  EXPECT_FALSE(ctl.PaymentCodeShown());
  EXPECT_EQ(view.Clears, 1);
  EXPECT_FLOAT_EQ(view.ItemsFontSize, fullWidthFont);
}

// Each pass shows a code first, and the ASSERT makes sure it did, so the clear that follows is
// really caused by the mode change.
TEST_F(PaymentController, ClearedByTheNextSaleOrAnotherMode) {
  for (TTavroDisplayDataMode mode : {tddmDefault, tddmMultiLine}) {
    Send(Paying(10, 0));
    ASSERT_TRUE(ctl.PaymentCodeShown());
    TSale other = Paying(10, 0);
    other.Mode = mode;
    Send(other);
    EXPECT_FALSE(ctl.PaymentCodeShown()) << mode;
  }
  Send(Paying(10, 0));
  TSale emptied = Paying(10, 0);
  emptied.Items.clear();
  Send(emptied);
  EXPECT_FALSE(ctl.PaymentCodeShown());
}

// A document with a wrong access code is ignored entirely, so the code stays. The same text, once
// the codes match, is applied and clears the code.
TEST_F(PaymentController, RefusedDocumentsAndSettingsShowNoCode) {
  // A wrong access code is not applied at all.
  Send(Paying(10, 0));
  ASSERT_TRUE(ctl.PaymentCodeShown());
  TSale paid = Paying(10, 10);
  std::string doc = SaleDocument(paid);
  ctl.Settings().TD_DataSecurityCode = "999-999";
  ctl.ProcessReceivedData(doc);
  EXPECT_TRUE(ctl.PaymentCodeShown());
  ctl.Settings().TD_DataSecurityCode = "123-456";
  ctl.ProcessReceivedData(doc);
  EXPECT_FALSE(ctl.PaymentCodeShown());

  // An amount beyond the format: no code rather than one a bank app rejects.
  Send(Paying(99999999.99, 0));
  EXPECT_FALSE(ctl.PaymentCodeShown());
  ctl.Settings().Payment.QrFormat = pqfNone;
  Send(Paying(10, 0));
  // pqfNone switches the code off even for a sale that would otherwise show one.
  EXPECT_FALSE(ctl.PaymentCodeShown());
}

// An empty items text plus a timer tick brings up the media page. A payment document hides it at
// once, without waiting for a tick, and the page returns on the first tick after the receipt is
// paid.
TEST_F(PaymentController, MediaPageGivesWayAtOnce) {
  ctl.ShowItemsText("");
  ctl.TimerTick();  // empty items: the media page shows
  ASSERT_EQ(ctl.RT_LastMediaShowTrigger, tsTrue);
  Send(Paying(10, 0));
  EXPECT_EQ(ctl.RT_LastMediaShowTrigger, tsFalse);
  EXPECT_EQ(ctl.ItemsText(), "");  // mode data: a plain fill under the code
  ctl.TimerTick();
  EXPECT_EQ(ctl.RT_LastMediaShowTrigger, tsFalse);
  Send(Paying(10, 10));
  ctl.TimerTick();
  EXPECT_EQ(ctl.RT_LastMediaShowTrigger, tsTrue);
}

}  // namespace
