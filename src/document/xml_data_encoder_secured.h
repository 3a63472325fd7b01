#pragma once
// Encoder that wraps a loader's whole text in a secured element:
// <root type="base"><data type="root">…</data></root>.
#include <string>
#include <string_view>

#include "document/secured_element.h"
#include "document/xml_loader.h"

class TXMLDataEncoderSecured : public TXMLDataEncoderBase {
 public:
  bool PrepareData(const std::string& tagname, std::string& xmldata,
                   TPrepareDirection aDirection) override;
  bool DecodeData(const std::string& tagname, std::string_view text, std::string& out) override;
  // Key byte source for part1 (tests and reproducible senders).
  void SetRandomSource(TRandomBytesProc source) { fCoder.SetRandomSource(std::move(source)); }

  // Written as the envelope's description attribute when not empty.
  std::string Description;

 private:
  TSecuredElementCoder fCoder;
};
