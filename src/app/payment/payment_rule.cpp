#include "app/payment/payment_rule.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/tavro_display_xml.h"
#include "infra/text/text_util.h"

TPaymentDocFacts PaymentFactsFromDocument(const TTavroDisplayXml& doc) {
  TPaymentDocFacts f;
  f.DataMode = doc.TavroDisplayDataMode == tddmDataMode || doc.TavroDisplayDataMode == tddmAll;
  f.SkipItemLines = doc.TavroDisplayDataOpts.Has(tddmSkipItemLines);
  const TTDCDspItemList& items = doc.DspItemList;
  for (size_t i = 0; i < items.Count(); ++i) {
    const TTDCDspItem& item = items.GetItem(i);
    // The reader makes empty items of the whitespace between elements: not a sale line.
    const bool real = !TrimControl(item.ItemID().GetAsText()).empty() ||
                      !TrimControl(item.ItemName().GetAsText()).empty() ||
                      item.ItemCount().datastate != xdsNone ||
                      item.ItemPrice().datastate != xdsNone ||
                      item.ItemAmount().datastate != xdsNone || item.AccItemType != itNone;
    if (!real) continue;
    ++f.ItemCount;
    if (item.AccItemType == itSUM) f.HasSumRow = true;
    if (item.AccItemType == itJouID && f.ReceiptId.empty())
      f.ReceiptId = std::string(TrimControl(item.ItemID().GetAsText()));
  }
  f.DatasetSet = doc.DspBonOut.fPayDataSet;
  f.BonSumaEx = doc.DspBonOut.bonsumaex;
  f.PaySuma = doc.DspBonOut.fPaySuma;
  return f;
}

int64_t AmountDueCents(double bonSumaEx, double paySuma) {
  const double diff = bonSumaEx - paySuma;
  // Beyond any till's sum (and beyond what an int64 holds): no amount.
  if (!std::isfinite(diff) || std::fabs(diff) > 1e13) return 0;
  // Rounded on the decimal text: 1.005 is 1.00499999… as a double, yet a receipt's 1.005 is
  // meant to round up like the register's own figures (15 significant digits at most).
  char text[64];
  std::snprintf(text, sizeof text, "%.9f", std::fabs(diff));
  const char* dot = std::strchr(text, '.');
  if (!dot) return 0;
  int64_t cents = std::strtoll(text, nullptr, 10) * 100 + (dot[1] - '0') * 10 + (dot[2] - '0');
  if (dot[3] >= '5') ++cents;
  return diff < 0 ? -cents : cents;
}

TPaymentDecision DecidePaymentCode(const TPaymentDocFacts& facts) {
  TPaymentDecision d;
  if (!facts.DataMode) {
    d.Action = pcaClear;
    return d;
  }
  if (facts.SkipItemLines) return d;  // pcaKeep
  d.Action = pcaClear;
  if (facts.ItemCount == 0 || !(facts.DatasetSet || facts.HasSumRow)) return d;
  const int64_t cents = AmountDueCents(facts.BonSumaEx, facts.PaySuma);
  if (cents <= 0) return d;
  d.Action = pcaShow;
  d.AmountCents = cents;
  d.ReceiptId = facts.ReceiptId;
  return d;
}
