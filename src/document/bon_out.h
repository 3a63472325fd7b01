/*
 * Declares TBonOut, a receipt's pay sums, per-tax amounts and option sets. The option enums' value
 * order is the position their names take in the XML name lists.
 */
#pragma once
// Receipt totals with the tax breakdown, written and read as <bonoutxml>.
#include <array>
#include <cstdint>
#include <vector>

#include "document/xml_loader.h"

// boi is reset by Clear and copied by AssignBonOut, but the XML form neither writes nor reads it.
enum TBonOutInprice : uint8_t { boiUnknown, boiAllPositive, boiMixed, boiAllNegative };
enum TBonInputOpt : uint8_t { boioRoundSumaEx, boioLastPayWasExch, boioRoundCash };
using TBonInputOpts = TEnumSet<TBonInputOpt>;
enum TBonOutOption : uint8_t { boIgnoreOverpay, boIgnoreTipAmount, boPayDataProcessAlways };
using TBonOutOptions = TEnumSet<TBonOutOption>;
enum TTaxPaySource : uint8_t { tpsPayData, tpsInPriceSum };

inline constexpr int kBonTaxCount = 10;

class TBonOut : public TXmlLoaderClassClrAfter {
 public:
  TBonOut();
  void GetXMLData(TDataSender* aSender, TXMLGetXmlData1& aData) override;
  void SetXMLData(TDataSender* aSender, TXMLSetXmlData1& aData) override;
  // Zeroes the input and output parts; TaxValues, BonOutOptions and TaxPaySource stay.
  void Clear() override;
  void AssignBonOut(const TBonOut& asource);

  double PaySuma() const { return fPaySuma; }
  double OverPay() const { return fOverPay; }
  double TipAmount() const { return fTipAmount; }

  bool fPayDataSet = false;
  double fPaySuma = 0;
  double fOverPay = 0;
  double fTipAmount = 0;
  TBonOutInprice boi = boiUnknown;
  // Indexed by tax index 0..kBonTaxCount-1; TaxValues holds the rate for the same index and may be
  // shorter.
  std::array<double, kBonTaxCount> inprice{};
  TBonInputOpts BonInputOpts;
  std::array<double, kBonTaxCount> outprice{};
  std::array<double, kBonTaxCount> outtax{};
  double cashsum = 0;
  double RoundDiff = 0;
  std::vector<double> TaxValues;
  double bonsumaex = 0;
  TBonOutOptions BonOutOptions;
  TTaxPaySource TaxPaySource = tpsPayData;
};
