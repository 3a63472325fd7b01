#pragma once
// When a received document shows the payment QR code, and for which amount. Registers update
// the receipt sum while scanning; a code that changes mid-sale invites an early payment, so
// the code waits for the register's signal that payment has begun.
#include <cstdint>
#include <string>

class TTavroDisplayXml;

// What a document says about payment (plain fields, filled where the document is decoded).
struct TPaymentDocFacts {
  bool DataMode = false;       // mode "data" or "all" (the modes that carry a receipt)
  bool SkipItemLines = false;  // the document leaves the items area as it is
  size_t ItemCount = 0;        // items with an id, a name or a figure
  bool HasSumRow = false;      // an item of type "sum"
  bool DatasetSet = false;     // the receipt's payment data flag
  double BonSumaEx = 0;        // receipt sum
  double PaySuma = 0;          // paid so far
  std::string ReceiptId;       // id of the "jouid" item (the receipt number)
  bool operator==(const TPaymentDocFacts&) const = default;
};

TPaymentDocFacts PaymentFactsFromDocument(const TTavroDisplayXml& doc);

// Receipt sum minus paid, rounded to the cent; 0 for values that are no amount (NaN, huge).
int64_t AmountDueCents(double bonSumaEx, double paySuma);

enum TPaymentCodeAction : uint8_t { pcaKeep, pcaShow, pcaClear };

struct TPaymentDecision {
  TPaymentCodeAction Action = pcaKeep;
  int64_t AmountCents = 0;  // pcaShow: > 0
  std::string ReceiptId;
  bool operator==(const TPaymentDecision&) const = default;
};

// The code after an accepted document: cleared by a document of mode "default" or "multi",
// an emptied item list, no payment signal (neither the dataset flag nor a "sum" row), or
// nothing left to pay; kept by a document that leaves the items area alone.
TPaymentDecision DecidePaymentCode(const TPaymentDocFacts& facts);
