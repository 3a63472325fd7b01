/*
 * Builds the secured display document, bearer tokens and secured access codes that the tavro-send
 * commands send or print. BuildDisplayDocument turns the parsed document options into a
 * TDisplayDocumentContent, has FillDisplayDocument fill a TTavroDisplayXml from it, then adds the
 * optional sale data (items, receipt totals, tax rows) before writing the XML. The two token
 * helpers pass the access code and key straight to the secured-text library.
 */
#include "send_document.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "document/bon_out.h"
#include "document/tavro_display_xml.h"
#include "document/xdc_item.h"
#include "infra/secure/bearer_token.h"
#include "infra/secure/secured_text.h"

namespace {

// Maps the command-line mode to the display data mode; sdmDefault and any other value fall to
// tddmDefault.
TTavroDisplayDataMode DocMode(TSendDocMode mode) {
  switch (mode) {
    case TSendDocMode::sdmMulti:
      return tddmMultiLine;
    case TSendDocMode::sdmData:
      return tddmDataMode;
    case TSendDocMode::sdmAll:
      return tddmAll;
    default:
      return tddmDefault;
  }
}

// Expects the lower-case names that ParseSaleItem leaves; an empty or unknown type gives itNone,
// so such an item carries no accounting type.
TAccItemType ItemType(const std::string& t) {
  if (t == "plu") return itPLU;
  if (t == "pay") return itPAY;
  if (t == "reb") return itREB;
  if (t == "sum") return itSUM;
  if (t == "jouid") return itJouID;
  return itNone;
}

// The item list and receipt, written by the document's own records.
void FillSale(TTavroDisplayXml& doc, const TSendDocOptions& o) {
  if (!o.HasSale()) return;
  for (const auto& s : o.saleItems) {
    auto item = std::make_unique<TTDCDspItem>();
    if (!s.id.empty()) item->ItemID().SetValue(s.id);
    if (!s.name.empty()) item->ItemName().SetValue(s.name);
    // Count, price and amount are optional, because ParseSaleItem gives none for an empty field;
    // an item written as "Rohlík;;;7" sets only its name and amount.
    if (s.count) item->ItemCount().SetValue(*s.count);
    if (s.price) item->ItemPrice().SetValue(*s.price);
    if (s.amount) item->ItemAmount().SetValue(*s.amount);
    item->AccItemType = ItemType(s.type);
    doc.DspItemList.Add(std::move(item));
  }
  // The selected index is set only when --selected was given, and it is not checked against the
  // number of items added above.
  if (o.selected) doc.DspItemList.SelectedItemIndex().SetValue(*o.selected);
  TBonOut& r = doc.DspBonOut;
  r.fPayDataSet = true;  // a register sending payment data says so
  // The receipt list holds each key at most once, in lower case, because ApplyDocOptions replaces
  // repeated keys; a "dataset" entry can turn the flag above off again.
  for (const auto& [key, value] : o.receipt) {
    if (key == "dataset") {
      r.fPayDataSet = value == "true";
      continue;
    }
    std::string t = value;
    // Values keep the comma the user typed, so "125,50" becomes "125.50" and then 125.5;
    // ParseReceipt has already rejected anything that is not a number.
    std::replace(t.begin(), t.end(), ',', '.');
    const double v = std::strtod(t.c_str(), nullptr);  // checked when the options were read
    if (key == "bonsumaex") r.bonsumaex = v;
    if (key == "paysuma") r.fPaySuma = v;
    if (key == "overpay") r.fOverPay = v;
    if (key == "tipamount") r.fTipAmount = v;
    if (key == "cashsum") r.cashsum = v;
    if (key == "rounddiff") r.RoundDiff = v;
  }
  // Row i goes to tax slot i, so TaxValues must start empty for its positions to match the
  // outprice and outtax indices; at most kBonTaxCount rows are copied.
  r.TaxValues.clear();
  for (size_t i = 0; i < o.vat.size() && i < static_cast<size_t>(kBonTaxCount); ++i) {
    r.TaxValues.push_back(o.vat[i].rate);
    r.outprice[i] = o.vat[i].base;
    r.outtax[i] = o.vat[i].tax;
  }
}

}  // namespace

std::string BuildSendBearerToken(std::string_view accessCode, uint32_t key) {
  return MakeBearerToken(accessCode, key);
}

std::string BuildSecuredAccessCode(std::string_view accessCode, uint32_t key) {
  return SecuredTextEncode(accessCode, key);
}

// The display content comes first, and the sale data is then added to the same document, so the
// items and receipt values sit beside the display lines and item lines.
std::string BuildDisplayDocument(const TSendDocOptions& options, uint32_t key) {
  TDisplayDocumentContent c;
  c.AccessCode = options.code;
  c.SecuredTextKey = key;
  c.Mode = DocMode(options.mode);
  // Each skip flag adds its option to the content's set; without the flag the option stays out.
  if (options.skipDisplay) c.Options.Include(tddmSkipDisplay);
  if (options.skipItems) c.Options.Include(tddmSkipItemLines);
  c.DisplayLines = options.lines;
  c.DisplayLineLen = options.lineLen;
  c.ItemLines = options.items;
  c.ItemLineLen = options.itemLen;
  c.ItemLinesMaxLines = options.maxLines;
  TTavroDisplayXml doc;
  FillDisplayDocument(doc, c);
  FillSale(doc, options);
  // The document is written with its header, which gives the complete secured message described in
  // the header file.
  return doc.WriteDocument(/*withHeader=*/true);
}
