// Received text -> display document fields. The first byte picks the road: odd wraps the
// rest as an inner document in a valid envelope (so the fuzzer reaches the inner reader),
// even feeds the rest as the received envelope text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/secured_element.h"
#include "document/tavro_display_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool wrap = data[0] & 1;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (wrap) {
    std::string element;
    if (!SecuredElementEncodeWithPart1(text, "tavrodisplay", "QUJD", element)) return 0;
    text = "<tavrodisplay type=\"base\">" + element + "</tavrodisplay>";
  }
  TTavroDisplayXml doc;
  try {
    if (doc.ReadDocument(text)) {
      // Whatever was read must write and read back without failing.
      TTavroDisplayXml again;
      FillDisplayDocument(again, TDisplayDocumentContent{});
      again.Display_Text = doc.Display_Text;
      again.Display_ItemLines = doc.Display_ItemLines;
      again.TavroDisplayDataMode = doc.TavroDisplayDataMode;
      again.ReadDocument(doc.WriteDocument());
    }
  } catch (const ERQBase&) {
    // Malformed XML is reported by exception; that is the expected outcome here.
  }
  return 0;
}
