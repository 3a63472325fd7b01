/*
 * The item classes build up by inheritance, and each constructor registers more fields on the
 * loader's field list. The chain runs from the item base with its import action, through id, then
 * name, to the display item with type, count, price and amount. TXDCDataSet owns its items through
 * unique_ptr and writes them as nested XML after its own fields. It reads each child node back
 * into a new item and can compare itself by ID against another list of the same type. The option
 * flags and abort callback on TXDCDataSetBase steer reading and comparing.
 */
#pragma once
// Sale item records and the owning item list of the display document.
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/xml_data_types.h"
#include "infra/errors/exception_base.h"
#include "infra/text/text_util.h"

TAVRO_EXCEPTION_CLASS(EItemsSetXmlError, ERQBase);
TAVRO_EXCEPTION_CLASS(EListError, ERQBase);

enum TItemImportAction : uint8_t { iiaUnknown, iiaDelete, iiaDeleteEx };
enum TAccItemType : uint8_t { itNone, itPLU, itPAY, itREB, itSUM, itJouID, itUndef };

class TXDCDataSetBase;

// An item: a field list written as <item importaction type>fields</item>.
class TXDCItemClass : public TXmlLoaderDatalistCustom {
 public:
  TXDCItemClass();
  void GetXMLData(TDataSender* aSender, TXMLGetXmlData1& aData) override;
  void SetXMLData(TDataSender* aSender, TXMLSetXmlData1& aData) override;
  void Clear() override;
  virtual const char* ClassName() const { return "TXDCItemClass"; }
  // The ID field, when the class has one.
  virtual TXMLString* ItemIDField() const { return nullptr; }

  // Set by TXDCDataSet::Add to the list that accepted the item; it stays null before that.
  TXDCDataSetBase* fBaseLink = nullptr;
  TItemImportAction ItemImportAction = iiaUnknown;
};

class TXDCItemClassID : public TXDCItemClass {
 public:
  // Registering the id field here is what makes ItemIDField non-null, which IndexOfItemID and
  // CompareTo use to tell lists with IDs from lists without.
  TXDCItemClassID() { fItemID = fDataList.AddField<TXMLString>("id"); }
  TXMLString* ItemIDField() const override { return fItemID; }
  TXMLString& ItemID() const { return *fItemID; }

 protected:
  TXMLString* fItemID;
};

class TXDCItemClassIDName : public TXDCItemClassID {
 public:
  TXDCItemClassIDName() { fItemName = fDataList.AddField<TXMLString>("name"); }
  TXMLString& ItemName() const { return *fItemName; }

 protected:
  TXMLString* fItemName;
};

class TTDCItemIDName : public TXDCItemClassIDName {
 public:
  TTDCItemIDName() { fXMLLoader->SetXMLRootName("item"); }
};

class TTDCBaseItem : public TTDCItemIDName {};

class TTDCDspItem : public TTDCBaseItem {
 public:
  TTDCDspItem();
  void GetXMLData(TDataSender* aSender, TXMLGetXmlData1& aData) override;
  void SetXMLData(TDataSender* aSender, TXMLSetXmlData1& aData) override;
  void Clear() override;
  const char* ClassName() const override { return "TTDCDspItem"; }

  TAccItemType AccItemType = itNone;
  TXMLExtended& ItemCount() const { return *fCount; }
  TXMLExtended& ItemPrice() const { return *fPrice; }
  TXMLExtended& ItemAmount() const { return *fAmount; }

 private:
  TXMLExtended* fCount;
  TXMLExtended* fPrice;
  TXMLExtended* fAmount;
};

const char* AccItemTypeText(TAccItemType t);
const char* ItemImportActionText(TItemImportAction a);

// Flags read by TXDCDataSet::SetXMLData: skip items that fail to load, skip items without an ID,
// and raise an error when Add refuses an item.
enum TXDCDataSetBaseOpt : uint8_t {
  xdboForceUpdateOrInsert,
  xdboSetXmlException,
  xdboSkipBadItems,
  xdboSkipItemsWithoutID
};
using TXDCDataSetBaseOpts = TEnumSet<TXDCDataSetBaseOpt>;

enum TXDCCompareAction : uint8_t { dcaNew, dcaChanged, dcaSame };

// Counters of a list comparison.
class TXDCCompareRes {
 public:
  virtual ~TXDCCompareRes() = default;
  void Clear() { Items_Cnt = New_Cnt = Changed_Cnt = Same_Cnt = 0; }
  virtual void Report(TXDCCompareAction action, TXDCItemClass* item, TXDCItemClass* reference);

  // With this Report, a comparison that runs to the end leaves New_Cnt + Changed_Cnt + Same_Cnt
  // equal to Items_Cnt.
  size_t Items_Cnt = 0, New_Cnt = 0, Changed_Cnt = 0, Same_Cnt = 0;
};

class TXDCDataSetBase : public TXmlLoaderDatalistCustom {
 public:
  TXDCDataSetBase() { fDS_ID_Source = fDataList.AddField<TXMLString>("id_source", xstAttribute); }
  virtual const char* ClassName() const { return "TXDCDataSetBase"; }
  virtual void CompareTo(TXDCDataSetBase& aDataVzor, TXDCCompareRes& aCompareRes);
  // Asks OnCheckAbort; on abort raises "Aborted" when asked to, else returns true.
  bool DoCheckAborted(bool aRaiseException);
  TXMLString& DS_ID_Source() const { return *fDS_ID_Source; }

  TXDCDataSetBaseOpts DataSetBaseOpts;
  std::function<bool()> OnCheckAbort;  // true = abort

 protected:
  TXMLString* fDS_ID_Source;
};

class TXDCDataSetBaseItems : public TXDCDataSetBase {
 public:
  virtual size_t Count() const = 0;
  virtual TXDCItemClass* GetItemBase(size_t index) const = 0;
  virtual void Delete(size_t index) = 0;
  // Index of the first item whose ID equals without ASCII case, or -1.
  int IndexOfItemID(std::string_view aId) const;
  TXDCItemClass* GetItemIDBase(std::string_view aId) const {
    const int i = IndexOfItemID(aId);
    return i < 0 ? nullptr : GetItemBase(static_cast<size_t>(i));
  }
  bool ItemIDExist(std::string_view aId) const { return IndexOfItemID(aId) >= 0; }
  bool CheckNotEmpty(bool aExceptionOnEmpty) const;
};

template <class T>
class TXDCDataSet : public TXDCDataSetBaseItems {
 public:
  size_t Count() const override { return fList.size(); }
  T& GetItem(size_t index) const {
    // The index is checked against the vector, and a bad one raises EListError naming it.
    if (index >= fList.size())
      throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return *fList[index];
  }
  T& operator[](size_t index) const { return GetItem(index); }
  TXDCItemClass* GetItemBase(size_t index) const override { return &GetItem(index); }
  bool GetItemID(std::string_view aId, T*& aItem) const {
    const int i = IndexOfItemID(aId);
    // Reuses the case-insensitive ID search. aItem is always assigned, and is null on a miss.
    aItem = i < 0 ? nullptr : fList[static_cast<size_t>(i)].get();
    return aItem != nullptr;
  }
  void Delete(size_t index) override {
    // Called only for its bounds check, so a bad index throws before the erase.
    GetItem(index);
    fList.erase(fList.begin() + static_cast<std::ptrdiff_t>(index));
  }
  // Takes ownership; the OnCheckXDCItemAdd callback may refuse (and free) the item.
  bool Add(std::unique_ptr<T> aItem);
  void Clear() override {
    TXDCDataSetBaseItems::Clear();
    fList.clear();
  }
  void GetXMLData(TDataSender* aSender, TXMLGetXmlData1& aData) override;
  void SetXMLData(TDataSender* aSender, TXMLSetXmlData1& aData) override;
  void CompareTo(TXDCDataSetBase& aDataVzor, TXDCCompareRes& aCompareRes) override;

  std::function<void(T* aItem, bool& aAdd)> OnCheckXDCItemAdd;

 protected:
  std::vector<std::unique_ptr<T>> fList;
};

class TTDCDspItemList : public TXDCDataSet<TTDCDspItem> {
 public:
  TTDCDspItemList();
  const char* ClassName() const override { return "TTDCDspItemList"; }
  TXMLInteger& SelectedItemIndex() const { return *fSelectedItemIndex; }
  // A missing selectedindex reads as a bad value, like a malformed one.
  void SetXMLData(TDataSender* aSender, TXMLSetXmlData1& aData) override {
    TXDCDataSet<TTDCDspItem>::SetXMLData(aSender, aData);
    if (!fSelectedItemIndex->IsValid()) fSelectedItemIndex->datastate = xdsBadValue;
  }

 private:
  TXMLInteger* fSelectedItemIndex;
};

// ---- template members ----

template <class T>
bool TXDCDataSet<T>::Add(std::unique_ptr<T> aItem) {
  // When the callback clears add, the item is freed as aItem goes out of scope and the list stays
  // unchanged.
  bool add = true;
  if (OnCheckXDCItemAdd) OnCheckXDCItemAdd(aItem.get(), add);
  if (!add) return false;
  aItem->fBaseLink = this;
  fList.push_back(std::move(aItem));
  return true;
}

template <class T>
void TXDCDataSet<T>::GetXMLData(TDataSender* aSender, TXMLGetXmlData1& aData) {
  TXDCDataSetBaseItems::GetXMLData(aSender, aData);
  // Items follow the list's own fields in the inner XML, in list order.
  for (const auto& item : fList) aData.fxmlinner += item->XmlLoader().XMLNoHeader(aSender);
}

template <class T>
void TXDCDataSet<T>::SetXMLData(TDataSender* aSender, TXMLSetXmlData1& aData) {
  TXDCDataSetBaseItems::SetXMLData(aSender, aData);
  // Every child node is tried as an item, so each one loaded into its own fresh object.
  for (pugi::xml_node n = aData.item.first_child(); n; n = n.next_sibling()) {
    auto item = std::make_unique<T>();
    const bool isItem = item->XmlLoader().SetFromXmlNodeEx(aSender, n, aData.XmlSetOpts);
    // Without xdboSkipBadItems, an item that failed to load is still added.
    if (DataSetBaseOpts.Has(xdboSkipBadItems) && !isItem) continue;
    if (DataSetBaseOpts.Has(xdboSkipItemsWithoutID)) {
      const TXMLString* id = item->ItemIDField();
      // An ID made only of control characters counts as missing.
      if (!id || TrimControl(id->Value()).empty()) continue;
    }
    // A refused item is dropped silently unless xdboSetXmlException is set. In that case the raw
    // source node goes into the error message.
    if (!Add(std::move(item)) && DataSetBaseOpts.Has(xdboSetXmlException)) {
      std::ostringstream os;
      n.print(os, "", pugi::format_raw);
      throw EItemsSetXmlError("Item Bad Data: " + os.str());
    }
  }
}

template <class T>
void TXDCDataSet<T>::CompareTo(TXDCDataSetBase& aDataVzor, TXDCCompareRes& aCompareRes) {
  aCompareRes.Clear();
  // An empty list returns with all counters at 0 and without checking the reference.
  if (fList.empty()) return;
  if (!fList.front()->ItemIDField())
    throw ERQBase(std::string("Not Supported, no ID ") + ClassName());
  auto* ref = dynamic_cast<TXDCDataSet<T>*>(&aDataVzor);
  // The reference must be exactly this list type; any other type is refused.
  if (!ref) throw ERQBase(std::string("Not Supported (list) ") + ClassName());
  aCompareRes.Items_Cnt = fList.size();
  // The loop walks from the end, so Delete(i) shifts only items already visited. Example: this
  // list holds A, B, C, and the reference holds an equal A and a different B. C is new, B is
  // changed, and A is the same and deleted. That leaves B, C with counts Items 3, New 1, Changed
  // 1, Same 1.
  for (size_t i = fList.size(); i-- > 0;) {
    // An abort throws part-way through, and any same items deleted so far stay removed.
    DoCheckAborted(true);
    T* item = fList[i].get();
    T* other = nullptr;
    if (!ref->GetItemID(item->ItemIDField()->Value(), other)) {
      aCompareRes.Report(dcaNew, item, nullptr);
    } else if (item->XmlLoader().XMLNoHeader() != other->XmlLoader().XMLNoHeader()) {
      aCompareRes.Report(dcaChanged, item, other);
    } else {
      aCompareRes.Report(dcaSame, item, other);
      // Items equal to the reference are removed, so afterwards the list holds only new and
      // changed items.
      Delete(i);
    }
  }
}
