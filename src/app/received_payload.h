#pragma once
// A received payload decoded without any of the display's state: the transport thread that
// received it parses the document or applies the pole-text rules, and the user-interface
// thread only applies the finished result (the access check and everything that depends on
// the settings stay there).
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/payment/payment_rule.h"
#include "app/sale/sale_document.h"

// What a display document carries for the screen; the rest of the document is not kept.
// (Plain fields: the document's own header would bring its TEnumSet into every user of the
// controller, which clashes with the network layer's.)
struct TDocumentModel {
  std::string SecurityData;    // the access code as secured text
  bool ItemLinesMode = false;  // tddmMultiLine or tddmAll
  bool SkipDisplay = false;    // tddmSkipDisplay
  bool SkipItemLines = false;  // tddmSkipItemLines
  std::vector<std::string> DisplayText;
  int32_t DisplayTextLineLen = 0;
  std::vector<std::string> ItemLines;
  int32_t ItemLinesLineLen = 0;
  TSaleDocument Sale;        // mode "data" or "all" (Sale.DataMode)
  TPaymentDocFacts Payment;  // what decides the payment QR code
};

struct TReceivedPayload {
  enum TKind : uint8_t {
    rpkPoleText,   // not a display document: the pole-text rules apply
    rpkDataError,  // a document that cannot be read ("DISPLAY_DATA_ERROR")
    rpkDocument,   // a readable document (Document)
  };
  TKind Kind = rpkPoleText;
  // rpkPoleText: the payload as received (an emulated pole display reads it raw) and the
  // band text of the plain pole-text rules.
  std::string Raw;
  std::string PoleText;
  // rpkDataError: the reader's error, logged when the payload is applied (null: none).
  std::exception_ptr Error;
  TDocumentModel Document;
};

// Decodes one payload; safe to call from any thread.
TReceivedPayload DecodeReceivedPayload(std::string_view payload);
// The same for a payload handed over: pole text keeps it as Raw without a copy (a request body
// of megabytes is held once).
TReceivedPayload DecodeOwnedPayload(std::string payload);
// The document part of it: false when the text is not an XML document (pole text follows).
bool DecodeDisplayDocument(std::string_view payload, TReceivedPayload& out);
