#pragma once
// Typed field values (text, 32-bit integer, number) with their XML write/read rules, the
// owning field list and the data class that writes and reads a field list.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/xml_loader.h"

enum TXmlDataState : uint8_t { xdsNone, xdsOK, xdsNullOrNonText, xdsBadValue };
enum TXMLStoreType : uint8_t { xstChildNode, xstAttribute, xstChildNodeXml, xstCustom };
enum TXMLDataOpt : uint8_t { xdoGetXmlSkipZero };
using TXMLDataOpts = TEnumSet<TXMLDataOpt>;
enum TXMLGetMode : uint8_t { xgmIfSet, xgmIfSetOrEmpty, xgmAlways };
// Bit 0 of DataObjOpts: setting an invalid text raises.
inline constexpr uint32_t kDataObjOptExceptionOnBadValue = 1;

class TObjDataCustom {
 public:
  virtual ~TObjDataCustom() = default;
  virtual void Clear();
  // Current value as text (a null or unset number gives its zero text).
  virtual std::string GetAsText() const = 0;
  // Valid on success; bad (or an exception with DataObjOpts bit 0) otherwise.
  void SetAsText(std::string_view text);
  void SetNull();
  bool IsValid() const { return datastate == xdsOK; }
  virtual bool IsZero() const { return false; }

  TXmlDataState datastate = xdsNone;
  uint32_t DataObjOpts = 0;

 protected:
  virtual bool TrySetText(std::string_view text) = 0;
  virtual void ClearValue() = 0;
};

class TXMLDataCustom : public TObjDataCustom {
 public:
  // Appends the field to a write (child element or root attribute).
  void WriteXml(TXMLGetXmlData1& aData) const;
  // Reads the field from an element (cleared first).
  void ReadXml(pugi::xml_node element);
  // xstCustom: the field reads the element found for it.
  virtual void ReadCustom(pugi::xml_node node) { SetAsText(XmlNodeText(node)); }

  std::string fDataName;
  std::string fTypeAttrName, fTypeAttrValue;
  std::string fModeAttrName, fModeAttrValue;
  std::string fDBFieldName;
  std::string fExtXmlNodePath;
  TXMLStoreType XMLStoreType = xstChildNode;
  TXMLDataOpts XMLDataOpts;
  TXMLGetMode XMLGetMode = xgmIfSet;
  uint8_t DBAddFieldMode = 0;
  uint32_t DBAddFieldOpts = 0;

 private:
  void CheckName() const;
  std::string ElementAttribs() const;
};

class TXMLString : public TXMLDataCustom {
 public:
  std::string GetAsText() const override { return fValue; }
  const std::string& Value() const { return fValue; }
  void SetValue(std::string_view v) { SetAsText(v); }

 protected:
  bool TrySetText(std::string_view text) override {
    fValue = text;
    return true;
  }
  void ClearValue() override { fValue.clear(); }

 private:
  std::string fValue;
};

class TXMLInteger : public TXMLDataCustom {
 public:
  std::string GetAsText() const override { return std::to_string(fValue); }
  int32_t Value() const { return fValue; }
  void SetValue(int32_t v) {
    fValue = v;
    datastate = xdsOK;
  }
  bool IsZero() const override { return fValue == 0; }

 protected:
  bool TrySetText(std::string_view text) override;
  void ClearValue() override { fValue = 0; }

 private:
  int32_t fValue = 0;
};

class TXMLExtended : public TXMLDataCustom {
 public:
  std::string GetAsText() const override;
  double Value() const { return fValue; }
  void SetValue(double v) {
    fValue = v;
    datastate = xdsOK;
  }
  bool IsZero() const override { return fValue == 0; }

 protected:
  bool TrySetText(std::string_view text) override;
  void ClearValue() override { fValue = 0; }

 private:
  double fValue = 0;
};

// Ordered, owning list of fields; data names are unique (exact comparison).
class TXMLDataCustomList {
 public:
  template <class T>
  T* AddField(std::string_view aDataName, TXMLStoreType aStoreType = xstChildNode,
              std::string_view aImportPath = {}, std::string_view aDBName = {}) {
    CheckDuplicate(aDataName);
    auto f = std::make_unique<T>();
    T* raw = f.get();
    raw->fDataName = aDataName;
    raw->XMLStoreType = aStoreType;
    raw->fExtXmlNodePath = aImportPath;
    raw->fDBFieldName = aDBName;
    fItems.push_back(std::move(f));
    return raw;
  }
  size_t Count() const { return fItems.size(); }
  TXMLDataCustom& operator[](size_t i) const { return *fItems[i]; }
  TXMLDataCustom* Find(std::string_view aDataName) const;
  void ClearValues() {
    for (auto& f : fItems) f->Clear();
  }

 private:
  void CheckDuplicate(std::string_view aDataName) const;
  std::vector<std::unique_ptr<TXMLDataCustom>> fItems;
};

// A data class made of a field list, written and read in list order.
class TXmlLoaderDatalistCustom : public TXmlLoaderClassClrAfter {
 public:
  void GetXMLData(TDataSender* aSender, TXMLGetXmlData1& aData) override;
  void SetXMLData(TDataSender* aSender, TXMLSetXmlData1& aData) override;
  void Clear() override { fDataList.ClearValues(); }

 protected:
  TXMLDataCustomList fDataList;
};
