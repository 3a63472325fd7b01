#pragma once
// Binding framework: a data class writes its content into a get-data collector and reads it
// from a set-data cursor; the loader turns that into text (root element, encoder,
// declaration) and back (decode, parse, root check, clear, read).
#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "document/xml_parse.h"
#include "document/xml_text.h"
#include "infra/enum_set.h"

// Opaque context handed unchanged to the content operations.
class TDataSender {
 public:
  void* DataSender = nullptr;
};

enum TPrepareDirection : uint8_t { pdDecode = 0, pdEncode = 1 };

class TXMLDataEncoderBase {
 public:
  virtual ~TXMLDataEncoderBase() = default;
  // Rewrites xmldata in place; tagname is the loader's root name.
  virtual bool PrepareData(const std::string& tagname, std::string& xmldata,
                           TPrepareDirection aDirection) = 0;
  // The decode direction from a text it does not own into out; the same result as
  // PrepareData(tagname, out = text, pdDecode). An encoder that reads its input in place
  // spares the copy of every received text.
  virtual bool DecodeData(const std::string& tagname, std::string_view text, std::string& out) {
    out.assign(text);
    return PrepareData(tagname, out, pdDecode);
  }
};

enum TXMLClassOption : uint8_t {
  xcoIgnoreEncoder,
  xcoIgnoreMainTagNameForced,
  xcoExceptionBadSource
};
using TXMLClassOptions = TEnumSet<TXMLClassOption>;
enum TXmlGetOpt : uint8_t { xgoNoHeader, xgoNoRoot, xgoIndentOnFinish, xgoIgnoreEncoder };
using TXmlGetOpts = TEnumSet<TXmlGetOpt>;
enum TXmlGetRawOpt : uint8_t { xgroSkip, xgroForceInnerOnly, xgroSkipIfEmpty };
using TXmlGetRawOpts = TEnumSet<TXmlGetRawOpt>;
enum TXmlSetOpt : uint8_t {
  xsoIgnoreMainTagName,
  xsoIgnoreItemsRootExtraTagName,
  xsoExceptionBadSource,
  xsoExceptionNodeNil
};
using TXmlSetOpts = TEnumSet<TXmlSetOpt>;

enum TDataObjProcMode : uint8_t { dopmUnknown, dopmGet, dopmSet };

class TDataObjProcBase {
 public:
  explicit TDataObjProcBase(TDataObjProcMode mode, std::string_view mainTagName)
      : fDataObjProcMode(mode), fDataMainTagName(mainTagName) {}
  virtual ~TDataObjProcBase() = default;
  virtual void Clear() {}
  virtual void SetDataMainTagName(std::string_view name) { fDataMainTagName = name; }
  virtual bool HasDataSet() const = 0;
  TDataObjProcMode DataObjProcMode() const { return fDataObjProcMode; }
  const std::string& DataMainTagName() const { return fDataMainTagName; }

 protected:
  TDataObjProcMode fDataObjProcMode;
  std::string fDataMainTagName;
};

enum TXmlAddOrSetDataMode : uint8_t {
  xasdmLoadXml,
  xasdmSetXmlInner,
  xasdmAddXml,
  xasdmAddSimpleText
};

// Collector for one write: root attributes and inner XML.
class TXMLGetXmlData1 : public TDataObjProcBase {
 public:
  explicit TXMLGetXmlData1(std::string_view rootName)
      : TDataObjProcBase(dopmGet, rootName), FinalXmlTagName(rootName) {}
  void Clear() override { ClearXmlData(); }
  bool HasDataSet() const override { return !fxmlinner.empty() || fxmlattrs.Count() > 0; }

  std::string Getxmlattribsasstr() const { return fxmlattrs.GetAttribsEncAll(); }
  const std::string& Getxmlinnerasstr() const { return fxmlinner; }
  void ClearXmlData() {
    fxmlattrs.Clear();
    fxmlinner.clear();
  }
  // Raw inner XML; empty value gives <t/>.
  void OneTagXML(std::string_view aTagName, std::string_view aTagValue,
                 std::string_view aTagParamsEncoded = {});
  // Escaped text; nothing when value and attributes are empty.
  void OneTagNEncAll(std::string_view aTagName, std::string_view aTagValue,
                     std::string_view aTagParamsEncoded = {});
  // Escaped text; empty value gives <t/>.
  void OneTagEncAll(std::string_view aTagName, std::string_view aTagValue,
                    std::string_view aTagParamsEncoded = {});
  // Raw inner XML; nothing when value and attributes are empty.
  void OneTagXMLN(std::string_view aTagName, std::string_view aTagValue,
                  std::string_view aTagParamsEncoded = {});
  // Root attribute; an empty value is not added.
  void AddXMLAttribEncNAll(std::string_view attribname, std::string_view attribvalue) {
    fxmlattrs.SetAttribEx(attribname, attribvalue, false);
  }
  void SetAttribValueEx(std::string_view name, std::string_view value, bool addIfEmpty) {
    fxmlattrs.SetAttribEx(name, value, addIfEmpty);
  }
  void AddOrSetData(TXmlAddOrSetDataMode adatamode, std::string_view adata);

  TXmlGetRawOpts XmlGetRawOpts;
  TXMLAttributesSL fxmlattrs;
  std::string fxmlinner;
  std::string FinalXmlTagName;
};

// Cursor for one read: the element being read.
class TXMLSetXmlData1 : public TDataObjProcBase {
 public:
  TXMLSetXmlData1(std::string_view rootName, pugi::xml_node element)
      : TDataObjProcBase(dopmSet, rootName), item(element) {}
  bool HasDataSet() const override { return !item.empty(); }

  std::string StrAttribFromNodeDef(std::string_view AttribName,
                                   std::string_view DefaultValue = {}) const {
    return ::StrAttribFromNodeDef(item, AttribName, DefaultValue);
  }
  bool StrAttribFromNodeEx(std::string_view AttribName, std::string& res) const {
    return ::StrAttribFromNodeEx(item, AttribName, res);
  }
  std::string StrFromChildNode(std::string_view NodeName, std::string_view DefValue = {}) const {
    return ::StrFromChildNode(item, NodeName, DefValue);
  }
  bool GetChildNodeFromNodeNameEx(std::string_view NodeName, pugi::xml_node& xnode) const {
    xnode = XmlFindChild(item, NodeName);
    return !xnode.empty();
  }

  TXmlSetOpts XmlSetOpts;
  pugi::xml_node item;
};

class TXMLLoaderCustom {
 public:
  TXMLLoaderCustom() = default;
  TXMLLoaderCustom(const TXMLLoaderCustom&) = delete;
  TXMLLoaderCustom& operator=(const TXMLLoaderCustom&) = delete;
  virtual ~TXMLLoaderCustom();

  // The sender to use: the given one, or the internal one (created on first use).
  virtual TDataSender* GetXmlSender(TDataSender* aXmlSender);

  void SetXMLRootName(std::string_view avalue) { fXmlRootName = avalue; }
  const std::string& XMLRootName() const { return fXmlRootName; }
  void SetXMLRootType(std::string_view avalue) { fXmlRootType = avalue; }
  const std::string& XMLRootType() const { return fXmlRootType; }
  void SetItemsParentExtraTagName(std::string_view v) { fXMLItemsParentExtraTagName = v; }
  // The loader shares the encoder with whoever else holds it.
  void AssignEncoder(std::shared_ptr<TXMLDataEncoderBase> aEncoder) {
    fDataEncoder = std::move(aEncoder);
  }
  TXMLDataEncoderBase* DataEncoder() const { return fDataEncoder.get(); }

  void GetXMLEx(TDataSender* aXmlSender, TXmlGetOpts aXmlGetOpts, std::string& result,
                TXmlGetRawOpts aXmlGetRawOpts = {});
  std::string XMLWithHeader(TDataSender* aXmlSender = nullptr);
  std::string XMLNoHeader(TDataSender* aXmlSender = nullptr);
  std::string XMLNoHeaderNiceEasy();

  bool SetXMLEx(TDataSender* aXmlSender, std::string_view value, TXmlSetOpts aXmlSetOpts,
                TXmlLoadOptions aXmlLoadOpts, std::string_view aPathToRoot = {},
                bool aPathIncludeRoot = false);
  bool SetXML(TDataSender* aXmlSender, std::string_view value) {
    return SetXMLEx(aXmlSender, value, {}, {});
  }
  bool SetXMLNoException(TDataSender* aXmlSender, std::string_view value);
  bool SetFromXmlNode(TDataSender* aXmlSender, pugi::xml_node item) {
    return SetFromXmlNodeEx(aXmlSender, item, {});
  }
  bool SetFromXmlNodeEx(TDataSender* aXmlSender, pugi::xml_node item, TXmlSetOpts aXmlSetOpts);
  bool SetFromXmlChildNode(TDataSender* aXmlSender, pugi::xml_node item,
                           std::string_view childname);
  bool SetFromXmlChildNodeUsingRootName(TDataSender* aXmlSender, pugi::xml_node item);
  bool SetFromXmlNodePath(TDataSender* aXmlSender, pugi::xml_node item,
                          std::string_view aPathToRoot, bool aPathIncludeRoot);
  void SetXMLRaw(TDataSender* aXmlSender, TXMLSetXmlData1& aXmlSetData);
  void GetXMLRaw(TDataSender* aXmlSender, TXMLGetXmlData1& aXmlGetData);
  void FinishXML(TDataSender* aXmlSender, TXMLGetXmlData1& aXmlGetData, std::string& result,
                 TXmlGetOpts aXmlGetOpts);
  // Copies another object of the same kind through its XML (without declaration).
  bool AssignUsingXML(TDataSender* aXmlSender, TXMLLoaderCustom& asource);

  TXMLClassOptions XMLClassOptions;
  std::string XMLEncoding = "utf-8";
  std::string XmlRootTypeAttrName;
  std::function<void(TDataSender*, TXMLGetXmlData1&)> OnGetXMLData;
  std::function<void(TDataSender*, TXMLSetXmlData1&)> OnSetXMLData;
  std::function<void()> OnClearDataOnSetXml;

 private:
  void ClearData() {
    if (OnClearDataOnSetXml) OnClearDataOnSetXml();
  }
  bool RootTypeSet() const { return !fXmlRootType.empty() && !XmlRootTypeAttrName.empty(); }

  std::string fXmlRootName;
  std::string fXmlRootType;
  std::string fXMLItemsParentExtraTagName;
  std::shared_ptr<TXMLDataEncoderBase> fDataEncoder;
  std::unique_ptr<TDataSender> fXMLSenderInternal;
};

// Base of every data class: owns its loader and binds the loader's events to its three
// operations. Concrete classes call Clear() at the end of their constructor.
class TXmlClassLoaderBase {
 public:
  TXmlClassLoaderBase();
  TXmlClassLoaderBase(const TXmlClassLoaderBase&) = delete;
  TXmlClassLoaderBase& operator=(const TXmlClassLoaderBase&) = delete;
  virtual ~TXmlClassLoaderBase() = default;

  virtual void GetXMLData(TDataSender* aSender, TXMLGetXmlData1& aData) = 0;
  virtual void SetXMLData(TDataSender* aSender, TXMLSetXmlData1& aData) = 0;
  virtual void Clear() = 0;

 protected:
  std::unique_ptr<TXMLLoaderCustom> fXMLLoader;
};

class TXmlLoaderClassClrAfterLoaderProtected : public TXmlClassLoaderBase {};

class TXmlLoaderClassClrAfter : public TXmlLoaderClassClrAfterLoaderProtected {
 public:
  TXMLLoaderCustom& XmlLoader() { return *fXMLLoader; }
  const TXMLLoaderCustom& XmlLoader() const { return *fXMLLoader; }
};
