// Error-table override files (Windows-1250 lines "number=text"): parsed into a table, each
// text looked up, its escapes decoded and merged with a caller's text as the log does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "infra/errors/error_texts.h"
#include "infra/text/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = Cp1250ToUtf8(fuzz::AsText(data, size));
  TErrorTable table;
  ParseErrorTableText(text, table);
  SetErrorTable(table);
  // The caller's text: the first line of the file, so both sides of the merge vary.
  const std::string caller = text.substr(0, text.find('\n'));
  for (const auto& [n, raw] : table) {
    (void)ErrorTextFor(n, caller);
    (void)ErrorTextFor(n, "");
    (void)CombineErrorText(n, raw, caller);
    (void)FormatErrorNumber(n, true, true);
    (void)IsInfoNumber(n, true);
    (void)IsErrorFileNumber(n);
  }
  for (const std::string& line : fuzz::Split(text, '\n', 16)) {
    (void)ParseErrorNumber(line);
    (void)DecodeTextEscapes(line);
  }
  SetErrorTable({});
  return 0;
}
