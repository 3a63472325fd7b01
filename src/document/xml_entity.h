#pragma once
// Escaping of element text and attribute values (the writer side; the parser resolves
// references when reading).
#include <cstdint>
#include <string>
#include <string_view>

#include "infra/enum_set.h"

enum TEncodeEntType : uint8_t {
  eetNone = 0,
  eetXMLTags = 1,
  eetXMLText = 2,
  eetXMLTextAnsi = 3,
  eetXMLTagsAndText = 4,
  eetXMLTagsAndTextAnsi = 5,  // all element text and attribute values of the document
  eetXMLText128 = 6,
  eetXMLTagAndText128 = 7,
  eetXMLText0_31_NOWHSP = 8,
  eetXMLText0_31_NOWHSP_128 = 9,
  eetXMLOmniXmlSafe = 10,
  eetXMLCustom = 11,
};

enum TEncodeEntOpt : uint8_t { eeoXmlTypesUseNames = 0, eeoCheckCharIsChar = 1 };
using TEncodeEntOpts = TEnumSet<TEncodeEntOpt>;

enum TDecodeEntType : uint8_t { detNone = 0, detXMLAll = 1 };
enum TDecodeEntOpt : uint8_t { deoNone = 0 };
using TDecodeEntOpts = TEnumSet<TDecodeEntOpt>;

class TXmlEntityProc {
 public:
  TXmlEntityProc() { Clear(); }
  virtual ~TXmlEntityProc() = default;
  void Clear();
  // Escapes a UTF-8 text. A character outside the 16-bit range is one unit here, so it gets
  // one reference for the whole character.
  std::string EncodeEnt(std::string_view text) const;

  TEncodeEntType EncodeEntType;
  TEncodeEntOpts EncodeEntOpts;
  TDecodeEntType DecodeEntType;
  TDecodeEntOpts DecodeEntOpts;

 protected:
  // eetXMLCustom: whether the unit is replaced. The base selects none.
  virtual bool CustomSelectsUnit(char32_t /*unit*/) const { return false; }
};

// One-shot escaping with the given mode and options.
std::string XmlEncodeEnt(std::string_view text, TEncodeEntType mode, TEncodeEntOpts opts = {});
