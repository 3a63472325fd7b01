#pragma once
// Takes the sale out of a read display document; runs on the decoding thread.
#include "app/sale/sale_document.h"

class TTDCDspItemList;
class TBonOut;

TSaleDocument ReadSaleDocument(const TTDCDspItemList& items, const TBonOut& receipt);
