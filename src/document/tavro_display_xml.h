#pragma once
// The display XML document: what a cash register sends instead of plain pole-display text.
// One class both writes it (the sender side) and reads it (the display).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/bon_out.h"
#include "document/xdc_item.h"
#include "document/xml_data_encoder_secured.h"
#include "document/xml_loader.h"
#include "infra/secure/secured_text.h"

enum TTavroDisplayDataMode : uint8_t {
  tddmDefault = 0,
  tddmMultiLine = 1,
  tddmDataMode = 2,
  tddmAll = 3
};
enum TTavroDisplayDataOpt : uint8_t { tddmSkipDisplay = 0, tddmSkipItemLines = 1 };
using TTavroDisplayDataOpts = TEnumSet<TTavroDisplayDataOpt>;

// "", "multi", "data", "all"
const char* TavroDisplayDataModeText(TTavroDisplayDataMode mode);

// Line indices above this are ignored on read (a hostile index must not allocate).
inline constexpr int32_t kMaxLineIndex = 9999;

class TTavroDisplayXml : public TXmlLoaderClassClrAfter {
 public:
  TTavroDisplayXml();

  void GetXMLData(TDataSender* aSender, TXMLGetXmlData1& aData) override;
  void SetXMLData(TDataSender* aSender, TXMLSetXmlData1& aData) override;
  void Clear() override;

  // The display's read: the whole received text, whitespace preserved. False when empty or
  // not unwrappable (the object is then cleared); malformed XML raises EXmlParseException.
  bool ReadDocument(std::string_view text);
  // The complete secured message, with or without the XML declaration.
  std::string WriteDocument(bool withHeader = true);
  // The inner document (what part2 carries), without envelope and declaration.
  std::string InnerXml();

  // The secured encoder (e.g. to inject the key byte source).
  TXMLDataEncoderSecured& SecuredEncoder() { return *fEncoder; }

  TTDCDspItemList DspItemList;
  TBonOut DspBonOut;
  std::string TD_SecurityData;  // access code as secured text
  TTavroDisplayDataMode TavroDisplayDataMode = tddmDefault;
  TTavroDisplayDataOpts TavroDisplayDataOpts;
  int32_t Display_ItemLines_MaxLines = -1;
  std::vector<std::string> Display_Text;
  int32_t Display_Text_LineLen = 0;
  std::vector<std::string> Display_ItemLines;
  int32_t Display_ItemLines_LineLen = 0;

 private:
  std::shared_ptr<TXMLDataEncoderSecured> fEncoder;  // shared with the loader
};

// Everything a sender puts into a document, for building one from code.
struct TDisplayDocumentContent {
  std::string AccessCode;  // plain code; carried as secured text, empty = none
  uint32_t SecuredTextKey = kDefaultSecuredTextKey;  // the receiving display's
  TTavroDisplayDataMode Mode = tddmDefault;
  TTavroDisplayDataOpts Options;
  std::vector<std::string> DisplayLines;
  int32_t DisplayLineLen = 0;
  std::vector<std::string> ItemLines;  // carried in modes multi and all
  int32_t ItemLineLen = 0;
  int32_t ItemLinesMaxLines = -1;
};

// Fills a document from the content (items and receipt stay as they are).
void FillDisplayDocument(TTavroDisplayXml& doc, const TDisplayDocumentContent& content);
// The secured message ready to send (declaration included unless withHeader is false).
std::string MakeDisplayDocument(const TDisplayDocumentContent& content, bool withHeader = true);
