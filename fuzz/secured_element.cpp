// Secured element: arbitrary received text unwrapped (odd first byte), and an element built
// from a payload and a key text that must unwrap to the same payload (even first byte; the
// fields are separated by NUL).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/secured_element.h"
#include "fuzz_support.h"
#include "infra/errors/exception_base.h"
#include "infra/text/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = fuzz::AsText(data + 1, size - 1);
  try {
    std::string payload;
    if (data[0] & 1) {
      if (SecuredElementDecode(rest, "tavrodisplay", "tavrodisplay", payload) && payload.empty())
        std::abort();
      return 0;
    }
    const auto f = fuzz::Split(rest, '\0', 2);
    const std::string& text = f[0];
    std::string part1 = f.size() > 1 ? f[1] : "QUJD";
    // The key text is Base64 lines in practice; XML cannot carry other control characters.
    std::erase_if(part1, [](char c) {
      return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n';
    });
    if (!IsValidUtf8(text) || !IsValidUtf8(part1)) return 0;
    std::string element;
    if (!SecuredElementEncodeWithPart1(text, "tavrodisplay", part1, element)) return 0;
    const std::string doc = "<tavrodisplay>" + element + "</tavrodisplay>";
    if (!SecuredElementDecode(doc, "tavrodisplay", "tavrodisplay", payload)) std::abort();
    if (payload != Cp1250ToUtf8(Utf8ToCp1250(text))) std::abort();
  } catch (const ERQBase&) {
    // Malformed XML is reported by exception.
  }
  return 0;
}
