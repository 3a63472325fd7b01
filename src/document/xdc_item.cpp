/*
 * Implements the item and list members declared in the header. That covers the attribute texts for
 * item type and import action, the display item's three numeric fields, the comparison counters,
 * and the lookups by ID that work over any item list.
 */
#include "document/xdc_item.h"

#include "infra/text/code_page.h"

namespace {

// Indexed by TAccItemType. itNone and itUndef both map to the empty text, so on read an empty type
// matches itNone first.
constexpr const char* kAccItemTypeTexts[] = {"", "plu", "pay", "reb", "sum", "jouid", ""};
constexpr const char* kImportActionTexts[] = {"", "delete", "deleteex"};

}  // namespace

const char* AccItemTypeText(TAccItemType t) {
  return t <= itUndef ? kAccItemTypeTexts[t] : "";
}

const char* ItemImportActionText(TItemImportAction a) {
  return a <= iiaDeleteEx ? kImportActionTexts[a] : "";
}

TXDCItemClass::TXDCItemClass() {
  fXMLLoader->SetXMLRootName("item");
}

void TXDCItemClass::Clear() {
  TXmlLoaderDatalistCustom::Clear();
  // The import action is reset after the base Clear, so a reused item carries none over from an
  // earlier read.
  ItemImportAction = iiaUnknown;
}

void TXDCItemClass::GetXMLData(TDataSender* aSender, TXMLGetXmlData1& aData) {
  TXmlLoaderDatalistCustom::GetXMLData(aSender, aData);
  aData.AddXMLAttribEncNAll("importaction", ItemImportActionText(ItemImportAction));
}

void TXDCItemClass::SetXMLData(TDataSender* aSender, TXMLSetXmlData1& aData) {
  TXmlLoaderDatalistCustom::SetXMLData(aSender, aData);
  std::string text;
  // The import action changes only when the attribute is present. An unrecognised text gives
  // iiaUnknown.
  if (aData.StrAttribFromNodeEx("importaction", text)) {
    ItemImportAction = iiaUnknown;
    for (uint8_t a = iiaUnknown; a <= iiaDeleteEx; ++a) {
      if (AsciiIEquals(text, kImportActionTexts[a])) {
        ItemImportAction = static_cast<TItemImportAction>(a);
        break;
      }
    }
  }
}

TTDCDspItem::TTDCDspItem() {
  fCount = fDataList.AddField<TXMLExtended>("count");
  fPrice = fDataList.AddField<TXMLExtended>("price");
  fAmount = fDataList.AddField<TXMLExtended>("amount");
  // Called after the three fields are registered, so they start out cleared.
  Clear();
}

void TTDCDspItem::Clear() {
  TTDCBaseItem::Clear();
  AccItemType = itNone;
}

void TTDCDspItem::GetXMLData(TDataSender* aSender, TXMLGetXmlData1& aData) {
  TTDCBaseItem::GetXMLData(aSender, aData);
  aData.AddXMLAttribEncNAll("type", AccItemTypeText(AccItemType));
}

void TTDCDspItem::SetXMLData(TDataSender* aSender, TXMLSetXmlData1& aData) {
  TTDCBaseItem::SetXMLData(aSender, aData);
  const std::string text = aData.StrAttribFromNodeDef("type");
  AccItemType = itNone;
  for (uint8_t t = itNone; t <= itUndef; ++t) {
    if (AsciiIEquals(text, kAccItemTypeTexts[t])) {
      AccItemType = static_cast<TAccItemType>(t);
      break;
    }
  }
}

// Items_Cnt is left untouched here; CompareTo sets it.
void TXDCCompareRes::Report(TXDCCompareAction action, TXDCItemClass*, TXDCItemClass*) {
  switch (action) {
    case dcaNew:
      ++New_Cnt;
      break;
    case dcaChanged:
      ++Changed_Cnt;
      break;
    case dcaSame:
      ++Same_Cnt;
      break;
  }
}

void TXDCDataSetBase::CompareTo(TXDCDataSetBase&, TXDCCompareRes&) {
  throw ERQBase("Not Supported");
}

bool TXDCDataSetBase::DoCheckAborted(bool aRaiseException) {
  // Without an OnCheckAbort callback, the check never aborts.
  if (!OnCheckAbort || !OnCheckAbort()) return false;
  if (aRaiseException) throw ERQBase("Aborted");
  return true;
}

int TXDCDataSetBaseItems::IndexOfItemID(std::string_view aId) const {
  const size_t n = Count();
  // An empty list returns -1 before the ID-field check, so it cannot throw.
  if (n == 0) return -1;
  // Only the first item is checked for an ID field. The loop below still skips any item whose
  // field is null.
  if (!GetItemBase(0)->ItemIDField())
    throw ERQBase(std::string("ItemID not supported on ") + ClassName());
  for (size_t i = 0; i < n; ++i) {
    const TXMLString* id = GetItemBase(i)->ItemIDField();
    if (id && AsciiIEquals(id->Value(), aId)) return static_cast<int>(i);
  }
  return -1;
}

bool TXDCDataSetBaseItems::CheckNotEmpty(bool aExceptionOnEmpty) const {
  if (Count() > 0) return true;
  if (aExceptionOnEmpty) throw ERQBase(std::string("Dataset je prázdný: ") + ClassName());
  return false;
}

TTDCDspItemList::TTDCDspItemList() {
  fXMLLoader->SetXMLRootName("items");
  fXMLLoader->SetXMLRootType("display");
  fXMLLoader->XmlRootTypeAttrName = "type";
  // selectedindex is written as an attribute of the items root, next to the type attribute set to
  // display.
  fSelectedItemIndex = fDataList.AddField<TXMLInteger>("selectedindex", xstAttribute);
  Clear();
}
