/*
 * Converts TBonOut to and from its <bonoutxml> form. GetXMLData writes the dataset flag as an
 * attribute, the sums as child tags and the option sets as name lists. It also writes one <tax>
 * element for each tax index holding any amount. SetXMLData reads these back leniently, so
 * unparseable numbers become 0 and unknown names are ignored. Enum sets map to text by position in
 * the name arrays, so each array's order must follow its enum.
 */
#include "document/bon_out.h"

#include "document/xml_numbers.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace {

// Entry i names enum value i: kInputOptTexts[0] is boioRoundSumaEx and [2] is boioRoundCash, so
// reordering either side changes what stored texts mean.
constexpr const char* kInputOptTexts[] = {"roundsum", "lastpayexch", "roundcash"};
constexpr const char* kOutputOptTexts[] = {"ignorenooverpay", "ignoretipamout", "paydataalways"};
constexpr const char* kSourceTexts[] = {"paydata", "inprice"};

template <typename E, size_t N>
std::string SetText(TEnumSet<E> set, const char* const (&names)[N]) {
  std::string out;
  for (size_t i = 0; i < N; ++i)
    if (set.Has(static_cast<E>(i))) AddToSeparatedList(out, names[i]);
  return out;
}

template <typename E, size_t N>
TEnumSet<E> SetFromText(std::string_view text, const char* const (&names)[N]) {
  TEnumSet<E> set;
  // Each array name found in the text sets its value; words not in the array are ignored.
  for (size_t i = 0; i < N; ++i)
    if (IsInSeparatedList(text, names[i])) set.Include(static_cast<E>(i));
  return set;
}

double NumberOrZero(std::string_view text) {
  double v = 0;
  // Any text TryParseLenientFloat rejects, empty included, reads as 0.
  return TryParseLenientFloat(text, v) ? v : 0;
}

bool BoolText(std::string_view text) {
  const std::string t = AsciiLower(TrimControl(text));
  // Trimmed and case-insensitive: "Yes", "ANO", "1" and "-1" are true, while "0", "no" and empty
  // are false.
  return t == "-1" || t == "1" || t == "true" || t == "ano" || t == "yes";
}

}  // namespace

TBonOut::TBonOut() {
  fXMLLoader->SetXMLRootName("bonoutxml");
  fXMLLoader->XMLClassOptions.Include(xcoIgnoreMainTagNameForced);
  Clear();
}

void TBonOut::Clear() {
  fPayDataSet = false;
  fPaySuma = fOverPay = fTipAmount = 0;
  inprice.fill(0);
  boi = boiUnknown;
  BonInputOpts = {};
  outprice.fill(0);
  outtax.fill(0);
  cashsum = RoundDiff = bonsumaex = 0;
}

void TBonOut::AssignBonOut(const TBonOut& s) {
  fPayDataSet = s.fPayDataSet;
  fPaySuma = s.fPaySuma;
  fOverPay = s.fOverPay;
  fTipAmount = s.fTipAmount;
  boi = s.boi;
  inprice = s.inprice;
  BonInputOpts = s.BonInputOpts;
  outprice = s.outprice;
  outtax = s.outtax;
  cashsum = s.cashsum;
  RoundDiff = s.RoundDiff;
  TaxValues = s.TaxValues;
  bonsumaex = s.bonsumaex;
  BonOutOptions = s.BonOutOptions;
  TaxPaySource = s.TaxPaySource;
}

void TBonOut::GetXMLData(TDataSender*, TXMLGetXmlData1& d) {
  // Always written, as an attribute of the root.
  d.SetAttribValueEx("dataset", fPayDataSet ? "true" : "false", true);
  auto num = [&](const char* tag, double v, bool always) {
    // Only paysuma is written when zero; the other sums are left out when they are 0.
    if (always || v != 0) d.OneTagNEncAll(tag, FormatFloatGeneral15(v));
  };
  num("paysuma", fPaySuma, true);
  num("overpay", fOverPay, false);
  num("tipamount", fTipAmount, false);
  d.OneTagNEncAll("inputoptions", SetText(BonInputOpts, kInputOptTexts));
  d.OneTagNEncAll("outputoptions", SetText(BonOutOptions, kOutputOptTexts));
  // A TaxPaySource above tpsInPriceSum falls back to entry 0, so the lookup never runs past the
  // two texts.
  d.OneTagNEncAll("source", kSourceTexts[TaxPaySource <= tpsInPriceSum ? TaxPaySource : 0]);
  num("cashsum", cashsum, false);
  num("rounddiff", RoundDiff, false);
  num("bonsumaex", bonsumaex, false);
  std::string taxes;
  for (int i = 0; i < kBonTaxCount; ++i) {
    if (outprice[i] == 0 && outtax[i] == 0 && inprice[i] == 0) continue;
    std::string a;
    XmlAppendAttrib(a, "index", std::to_string(i));
    // The rate is written only for indexes that TaxValues covers; with three rates, index 5 gets
    // no rate attribute.
    if (static_cast<size_t>(i) < TaxValues.size())
      XmlAppendAttrib(a, "rate", FormatFloatGeneral15(TaxValues[i]));
    XmlAppendAttrib(a, "inprice", FormatFloatGeneral15(inprice[i]));
    XmlAppendAttrib(a, "price", FormatFloatGeneral15(outprice[i]));
    XmlAppendAttrib(a, "tax", FormatFloatGeneral15(outtax[i]));
    taxes += XmlTagRaw("tax", {}, a);
  }
  d.OneTagXML("taxes", taxes);
}

void TBonOut::SetXMLData(TDataSender*, TXMLSetXmlData1& d) {
  // The writer puts dataset as an attribute; a child element is read first.
  pugi::xml_node ds;
  std::string dsText;
  // When neither a child nor an attribute is present, fPayDataSet keeps its previous value.
  if (d.GetChildNodeFromNodeNameEx("dataset", ds))
    fPayDataSet = BoolText(XmlNodeText(ds));
  else if (d.StrAttribFromNodeEx("dataset", dsText))
    fPayDataSet = BoolText(dsText);
  fPaySuma = NumberOrZero(d.StrFromChildNode("paysuma"));
  fOverPay = NumberOrZero(d.StrFromChildNode("overpay"));
  fTipAmount = NumberOrZero(d.StrFromChildNode("tipamount"));
  cashsum = NumberOrZero(d.StrFromChildNode("cashsum"));
  RoundDiff = NumberOrZero(d.StrFromChildNode("rounddiff"));
  bonsumaex = NumberOrZero(d.StrFromChildNode("bonsumaex"));
  BonInputOpts = SetFromText<TBonInputOpt>(d.StrFromChildNode("inputoptions"), kInputOptTexts);
  BonOutOptions = SetFromText<TBonOutOption>(d.StrFromChildNode("outputoptions"), kOutputOptTexts);
  const std::string source = d.StrFromChildNode("source");
  // Only "inprice", in any case, selects tpsInPriceSum; a missing or unknown source reads as
  // tpsPayData.
  TaxPaySource = AsciiIEquals(source, kSourceTexts[1]) ? tpsInPriceSum : tpsPayData;
  pugi::xml_node taxes;
  // Without a <taxes> element the per-tax arrays and TaxValues keep their values.
  if (!d.GetChildNodeFromNodeNameEx("taxes", taxes)) return;
  for (pugi::xml_node t = taxes.first_child(); t; t = t.next_sibling()) {
    // Only elements: blank text between tax elements must not reset entry 0.
    if (t.type() != pugi::node_element) continue;
    int32_t index = 0;
    const pugi::xml_attribute ia = XmlFindAttrib(t, "index");
    // A missing or unparseable index is taken as 0.
    if (!ia || !TryParseInt32(ia.value(), index)) index = 0;
    // Indexes outside 0..kBonTaxCount-1 are dropped.
    if (index < 0 || index >= kBonTaxCount) continue;
    // Grows TaxValues with zero rates up to the index: index 3 on an empty vector gives four
    // entries, the first three being 0.
    if (TaxValues.size() < static_cast<size_t>(index) + 1) TaxValues.resize(index + 1, 0);
    auto attr = [&](const char* name) { return NumberOrZero(::StrAttribFromNodeDef(t, name)); };
    TaxValues[index] = attr("rate");
    inprice[index] = attr("inprice");
    outprice[index] = attr("price");
    outtax[index] = attr("tax");
  }
}
